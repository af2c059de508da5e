/*
 * Formats page sizes and volume depths for display, with a dash or no text when there is nothing
 * to show.
 */
#include "session/SessionTexts.h"

#include "measure/LinearUnit.h"
#include "support/NumberFormat.h"

#include <cmath>

namespace kestrin::SessionTexts {

namespace {

bool finitePositive(double value) {
    return std::isfinite(value) && value > 0;
}

} // namespace

QString pageSize(const std::optional<QRectF>& mediaBox) {
    if (!mediaBox) {
        return QStringLiteral("—");
    }
    // A point is 1/72 inch, so a box of 612 × 792 reads 8.50 × 11.00.
    return ostrel::formatFixed(mediaBox->width() / 72, 2) + QStringLiteral(" × ") +
           ostrel::formatFixed(mediaBox->height() / 72, 2) + QStringLiteral(" in");
}

std::optional<QString> depthComment(const ostrel::MeasurementValue& measurement, double depth) {
    const double volume = measurement.worldValue * depth;
    // Both are tested because two finite factors can overflow to infinity, and two negative ones
    // would give a positive volume.
    if (!finitePositive(depth) || !finitePositive(volume)) {
        return std::nullopt;
    }
    const QString unit = measurement.unit ? ostrel::name(*measurement.unit) : QStringLiteral("pt");
    return QStringLiteral("Depth ") + ostrel::formatGeneral(depth, 3) + u' ' + unit + QStringLiteral(" · Volume ") +
           ostrel::formatGeneral(volume, 3) + u' ' + unit + QStringLiteral("² × depth");
}

} // namespace kestrin::SessionTexts
