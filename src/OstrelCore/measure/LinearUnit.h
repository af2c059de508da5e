#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// World length units; the order is the order offered to the user.
enum class LinearUnit { inch, foot, millimeter, centimeter, meter };

inline constexpr std::array<LinearUnit, 5> allLinearUnits = {
    LinearUnit::inch, LinearUnit::foot, LinearUnit::millimeter, LinearUnit::centimeter, LinearUnit::meter};

double inchesPerUnit(LinearUnit unit);
QString lengthSuffix(LinearUnit unit);
QString areaSuffix(LinearUnit unit);

// value × inchesPerUnit(from) ÷ inchesPerUnit(to).
double convert(double value, LinearUnit from, LinearUnit to);

QString name(LinearUnit unit);
template <>
std::optional<LinearUnit> fromName<LinearUnit>(QStringView name);

} // namespace ostrel
