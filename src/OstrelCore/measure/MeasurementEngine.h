#pragma once

#include "measure/MeasurementValue.h"
#include "measure/PageScale.h"

#include <optional>

// Turns raw page quantities into measurement values, in the page scale's unit
// when there is one, in points otherwise.
namespace ostrel::MeasurementEngine {

MeasurementValue length(double pdfPoints, const std::optional<PageScale>& scale);
MeasurementValue area(double pdfPointsSquared, const std::optional<PageScale>& scale);
// Counts need no scale and always count as calibrated.
MeasurementValue count(int index);

} // namespace ostrel::MeasurementEngine
