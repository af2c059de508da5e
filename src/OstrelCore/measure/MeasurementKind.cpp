/*
 * Turns each measurement kind into its stored text and back; fromName compares the input with
 * name() for every case in allCases, so the switch is the one spelling table for both directions.
 */
#include "measure/MeasurementKind.h"

namespace ostrel {

QString name(MeasurementKind value) {
    switch (value) {
    case MeasurementKind::length:
        return QStringLiteral("length");
    case MeasurementKind::area:
        return QStringLiteral("area");
    case MeasurementKind::count:
        return QStringLiteral("count");
    }
    return {};
}

template <>
std::optional<MeasurementKind> fromName<MeasurementKind>(QStringView text) {
    for (const MeasurementKind value : allCases<MeasurementKind>()) {
        if (text == name(value)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
