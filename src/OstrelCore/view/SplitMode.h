#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// How the editor pane divides into a main and a second pane on the same document.
// Kept by the workspace, not stored.
enum class SplitMode { none, vertical, horizontal };

QString name(SplitMode value);

template <>
std::optional<SplitMode> fromName<SplitMode>(QStringView name);

template <>
constexpr auto allCases<SplitMode>() {
    return std::array<SplitMode, 3>{SplitMode::none, SplitMode::vertical, SplitMode::horizontal};
}

} // namespace ostrel
