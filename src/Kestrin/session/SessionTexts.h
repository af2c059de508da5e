#pragma once

#include "measure/MeasurementValue.h"

#include <QRectF>
#include <QString>

#include <optional>

// Texts the session writes for the user, with C printf number formatting.
namespace kestrin::SessionTexts {

// A page's media box (in points) in inches, "8.50 × 11.00 in"; "—" without a page.
QString pageSize(const std::optional<QRectF>& mediaBox);

// The comments that give a volume measurement its depth, "Depth 2 foot · Volume 150 foot² × depth"
// (three significant digits; "pt" without a unit). Absent unless the depth and the volume
// (worldValue × depth) are both finite and above 0: a sheet's "inf" or an overflowing product
// would otherwise be written into the markup and the file.
std::optional<QString> depthComment(const ostrel::MeasurementValue& measurement, double depth);

} // namespace kestrin::SessionTexts
