#pragma once

#include "support/EnumNames.h"

#include <QString>

namespace ostrel {

// How lengths are written: whole feet, inches and a reduced inch fraction, or a
// decimal number with the unit suffix.
enum class LengthDisplay { feetInches, decimal };

QString name(LengthDisplay display);
template <>
std::optional<LengthDisplay> fromName<LengthDisplay>(QStringView name);

} // namespace ostrel
