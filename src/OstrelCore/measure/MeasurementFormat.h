#pragma once

#include "measure/PageScale.h"
#include "geometry/Vec2.h"

#include <QString>

#include <optional>

namespace ostrel::MeasurementFormat {

// Fixed notation with places clamped to 0...6 (C printf rounding of the exact double).
QString decimal(double value, qint64 places);

// Feet and inches or a decimal with the unit suffix, as the scale's display says.
QString length(double worldValue, const PageScale& scale);

// Decimal with the area suffix; areas are never written in feet and inches.
QString area(double worldValue, const PageScale& scale);

// Whole feet, inches and a reduced fraction of 1/denominator inch, e.g. 12'-6 1/2".
// A length whose tick count does not fit 64 bits (or is not finite) is written in
// decimal feet instead.
QString feetInches(double feet, qint64 denominator);

// A page coordinate as a world length, or in points ("%.1f pt") without a scale.
QString coordinate(double value, const std::optional<PageScale>& scale);

// "X: <x>    Y: <y>" for a page-space point, with no offset of its own.
QString coordinateReadout(const Vec2& point, const std::optional<PageScale>& scale);

} // namespace ostrel::MeasurementFormat
