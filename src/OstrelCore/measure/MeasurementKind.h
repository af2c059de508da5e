/*
 * Declares the kinds of measurement with the name, fromName and allCases hooks of EnumNames.h;
 * allCases must list every enumerator, because fromName finds just the listed ones.
 */
#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// What a measurement value measures.
enum class MeasurementKind { length, area, count };

QString name(MeasurementKind value);

template <>
std::optional<MeasurementKind> fromName<MeasurementKind>(QStringView name);

template <>
constexpr auto allCases<MeasurementKind>() {
    return std::array<MeasurementKind, 3>{MeasurementKind::length, MeasurementKind::area, MeasurementKind::count};
}

} // namespace ostrel
