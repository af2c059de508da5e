#pragma once

#include "measure/PageScale.h"

#include <QString>

namespace ostrel {

// The measuring scale a dimension annotation describes (PDF /Measure).
struct MeasureDictionary {
    QString scaleRatio;             // the scale's label
    double distanceConversion = 1;  // world units per point
    double areaConversion = 1;      // square world units per square point
    QString distanceUnit;           // "in", "ft", "mm", "cm", "m"
    QString areaUnit;               // "sq in", "SF", "sq mm", "sq cm", "sq m"

    MeasureDictionary() = default;
    MeasureDictionary(QString scaleRatio, double distanceConversion, double areaConversion, QString distanceUnit,
                      QString areaUnit);
    // A scale of 0 points per unit gives conversions of 1 rather than dividing by zero.
    explicit MeasureDictionary(const PageScale& scale);

    friend bool operator==(const MeasureDictionary&, const MeasureDictionary&) = default;
};

} // namespace ostrel
