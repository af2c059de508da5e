/*
 * Holds the conversion factors, suffixes and names of the length units. Conversions go through
 * inches: inchesPerUnit gives one factor per unit, and convert combines two of them, so no table
 * of unit pairs is needed. fromName searches allLinearUnits, so a unit left out of that array
 * could be named but not read back.
 */
#include "measure/LinearUnit.h"

namespace ostrel {

double inchesPerUnit(LinearUnit unit) {
    switch (unit) {
    case LinearUnit::inch:
        return 1.0;
    case LinearUnit::foot:
        return 12.0;
    case LinearUnit::millimeter:
        // An inch is exactly 25.4 mm, and the metric factors are written as reciprocals of such
        // exact values instead of rounded decimals.
        return 1.0 / 25.4;
    case LinearUnit::centimeter:
        return 1.0 / 2.54;
    case LinearUnit::meter:
        return 1.0 / 0.0254;
    }
    // The fallback is 1 and not 0, as convert divides by this result.
    return 1.0;
}

QString lengthSuffix(LinearUnit unit) {
    switch (unit) {
    case LinearUnit::inch:
        return QStringLiteral("in");
    case LinearUnit::foot:
        return QStringLiteral("ft");
    case LinearUnit::millimeter:
        return QStringLiteral("mm");
    case LinearUnit::centimeter:
        return QStringLiteral("cm");
    case LinearUnit::meter:
        return QStringLiteral("m");
    }
    return {};
}

QString areaSuffix(LinearUnit unit) {
    switch (unit) {
    case LinearUnit::inch:
        return QStringLiteral("sq in");
    case LinearUnit::foot:
        // Square feet are "SF" on drawings, not "sq ft".
        return QStringLiteral("SF");
    case LinearUnit::millimeter:
        return QStringLiteral("sq mm");
    case LinearUnit::centimeter:
        return QStringLiteral("sq cm");
    case LinearUnit::meter:
        return QStringLiteral("sq m");
    }
    return {};
}

// One foot to millimetres is 1 × 12 ÷ (1 ÷ 25.4) = 304.8. The factor is for lengths; an area would
// need it twice.
double convert(double value, LinearUnit from, LinearUnit to) {
    return value * inchesPerUnit(from) / inchesPerUnit(to);
}

QString name(LinearUnit unit) {
    switch (unit) {
    case LinearUnit::inch:
        return QStringLiteral("inch");
    case LinearUnit::foot:
        return QStringLiteral("foot");
    case LinearUnit::millimeter:
        return QStringLiteral("millimeter");
    case LinearUnit::centimeter:
        return QStringLiteral("centimeter");
    case LinearUnit::meter:
        return QStringLiteral("meter");
    }
    return {};
}

template <>
std::optional<LinearUnit> fromName<LinearUnit>(QStringView name) {
    for (LinearUnit unit : allLinearUnits) {
        if (name == ostrel::name(unit)) {
            return unit;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
