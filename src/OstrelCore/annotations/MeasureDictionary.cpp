/*
 * Fills a measuring scale either from given values or by inverting a page scale's points per unit.
 */
#include "annotations/MeasureDictionary.h"

#include <utility>

namespace ostrel {

MeasureDictionary::MeasureDictionary(QString scaleRatio, double distanceConversion, double areaConversion,
                                     QString distanceUnit, QString areaUnit)
    : scaleRatio(std::move(scaleRatio)),
      distanceConversion(distanceConversion),
      areaConversion(areaConversion),
      distanceUnit(std::move(distanceUnit)),
      areaUnit(std::move(areaUnit)) {}

MeasureDictionary::MeasureDictionary(const PageScale& scale)
    : scaleRatio(scale.label), distanceUnit(lengthSuffix(scale.unit)), areaUnit(areaSuffix(scale.unit)) {
    const double p = scale.pointsPerUnit == 0 ? 1.0 : scale.pointsPerUnit;
    distanceConversion = 1 / p;
    // Areas convert with the square of the length factor: at 72 points per unit, 5184 square
    // points make 1 square unit.
    areaConversion = 1 / (p * p);
}

} // namespace ostrel
