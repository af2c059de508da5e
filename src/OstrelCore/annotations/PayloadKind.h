#pragma once

#include "support/EnumNames.h"

#include <QString>

namespace ostrel {

// What an annotation payload holds.
enum class PayloadKind { markup, scaleStore };

QString name(PayloadKind kind);
template <>
std::optional<PayloadKind> fromName<PayloadKind>(QStringView name);

} // namespace ostrel
