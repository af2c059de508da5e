/*
 * Converts page distances and areas to world units, derives a scale from a line of known length,
 * and stores scales as JSON. All conversions divide by pointsPerUnit, so calibrated() and the two
 * world methods must agree on its direction: points per unit, not units per point.
 */
#include "measure/PageScale.h"

#include "support/Json.h"
#include "support/NumberFormat.h"

#include <cmath>

namespace ostrel {

double PageScale::worldLength(double pdfPoints) const {
    if (pointsPerUnit == 0.0) {
        return 0.0;
    }
    return pdfPoints / pointsPerUnit;
}

double PageScale::worldArea(double pdfPointsSquared) const {
    if (pointsPerUnit == 0.0) {
        return 0.0;
    }
    // An area scales with the square of the length factor: at 18 points per foot, 648 square
    // points are 648 / 324 = 2 square feet.
    return pdfPointsSquared / (pointsPerUnit * pointsPerUnit);
}

std::optional<PageScale> PageScale::calibrated(double pdfPoints, double knownDistance, LinearUnit unit,
                                               std::optional<bool> architectural) {
    // Written as negated comparisons so that NaN is refused along with zero and negative numbers.
    if (!(pdfPoints > 0.0) || !(knownDistance > 0.0)) {
        return std::nullopt;
    }
    // A 144-point line known to be 10 feet gives 14.4 points per foot, and worldLength(72) then
    // returns 5.
    const double pointsPerUnit = pdfPoints / knownDistance;
    // Extreme inputs (100 points for 1e-320 ft) overflow to infinity or underflow to 0;
    // such a scale cannot be stored and would make the whole scale store unwritable.
    if (!std::isfinite(pointsPerUnit) || !(pointsPerUnit > 0.0)) {
        return std::nullopt;
    }
    const bool feetInches = (unit == LinearUnit::foot && architectural.value_or(true)) ||
                            (unit == LinearUnit::inch && architectural.value_or(false));
    PageScale scale;
    scale.pointsPerUnit = pointsPerUnit;
    scale.unit = unit;
    scale.display = DisplayStyle(feetInches ? LengthDisplay::feetInches : LengthDisplay::decimal,
                                 unit == LinearUnit::millimeter ? 0 : 2, 16);
    scale.label = QStringLiteral("Calibrated ") + formatFixed(knownDistance, 3) + QLatin1Char(' ') +
                  lengthSuffix(unit);
    scale.source = ScaleSource::calibrated;
    return scale;
}

QJsonObject PageScale::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("pointsPerUnit"), pointsPerUnit);
    object.insert(QStringLiteral("unit"), name(unit));
    object.insert(QStringLiteral("display"), display.toJson());
    object.insert(QStringLiteral("label"), label);
    object.insert(QStringLiteral("source"), name(source));
    return object;
}

std::optional<PageScale> PageScale::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    PageScale scale;
    scale.pointsPerUnit = reader.requireDouble(u"pointsPerUnit");
    const std::optional<LinearUnit> unit = fromName<LinearUnit>(reader.requireString(u"unit"));
    const DisplayStyle display = reader.require(u"display", DisplayStyle::fromJson);
    scale.label = reader.requireString(u"label");
    const std::optional<ScaleSource> source = fromName<ScaleSource>(reader.requireString(u"source"));
    // An unknown unit or source name is still a valid JSON string, so the reader stays ok and the
    // two optionals have to be tested separately before they are dereferenced.
    if (!reader.ok() || !unit || !source) {
        return std::nullopt;
    }
    scale.unit = *unit;
    scale.display = display;
    scale.source = *source;
    return scale;
}

} // namespace ostrel
