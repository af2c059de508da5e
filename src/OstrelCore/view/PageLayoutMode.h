#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// How a document's pages are laid out in its view: one at a time, one continuous
// column, or two side by side in a continuous column. Sessions start continuous.
enum class PageLayoutMode { single, continuous, twoUp };

QString name(PageLayoutMode value);

template <>
std::optional<PageLayoutMode> fromName<PageLayoutMode>(QStringView name);

template <>
constexpr auto allCases<PageLayoutMode>() {
    return std::array<PageLayoutMode, 3>{PageLayoutMode::single, PageLayoutMode::continuous, PageLayoutMode::twoUp};
}

} // namespace ostrel
