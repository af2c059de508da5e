/*
 * Pairs each raw quantity with its converted value, unit, calibration flag and text. With a scale,
 * the world value is computed once and used for both the number and the text, so the two agree.
 * Without one, the raw points serve as the value, there is no unit, and the flag is false.
 */
#include "measure/MeasurementEngine.h"

#include "measure/MeasurementFormat.h"
#include "support/NumberFormat.h"

namespace ostrel::MeasurementEngine {

MeasurementValue length(double pdfPoints, const std::optional<PageScale>& scale) {
    if (scale) {
        const double world = scale->worldLength(pdfPoints);
        return {MeasurementKind::length, pdfPoints, world, scale->unit, true,
                MeasurementFormat::length(world, *scale)};
    }
    return {MeasurementKind::length, pdfPoints, pdfPoints, std::nullopt, false,
            formatFixed(pdfPoints, 2) + QStringLiteral(" pt")};
}

MeasurementValue area(double pdfPointsSquared, const std::optional<PageScale>& scale) {
    if (scale) {
        const double world = scale->worldArea(pdfPointsSquared);
        return {MeasurementKind::area, pdfPointsSquared, world, scale->unit, true,
                MeasurementFormat::area(world, *scale)};
    }
    // Uncalibrated areas get one decimal place, lengths two.
    return {MeasurementKind::area, pdfPointsSquared, pdfPointsSquared, std::nullopt, false,
            formatFixed(pdfPointsSquared, 1) + QStringLiteral(" pt\u00b2")};
}

// The index is both the raw and the converted value; a double holds each int exactly.
MeasurementValue count(int index) {
    const double n = index;
    return {MeasurementKind::count, n, n, std::nullopt, true, QString::number(index)};
}

} // namespace ostrel::MeasurementEngine
