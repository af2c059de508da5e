#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// How the window shows all open documents at once; stored by case name.
enum class TileMode { none, vertical, horizontal, grid, cascade };

QString name(TileMode value);

template <>
std::optional<TileMode> fromName<TileMode>(QStringView name);

template <>
constexpr auto allCases<TileMode>() {
    return std::array<TileMode, 5>{TileMode::none, TileMode::vertical, TileMode::horizontal, TileMode::grid, TileMode::cascade};
}

} // namespace ostrel
