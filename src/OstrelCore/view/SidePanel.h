#pragma once

#include "support/EnumNames.h"
#include "view/PanelEdge.h"

#include <QString>

#include <array>
#include <optional>

namespace ostrel {

// The kinds of side panel, in declaration order; stored in the settings by case name.
enum class SidePanel {
    thumbnails, bookmarks, fileAccess, layers, spaces, signatures, links, sets, hubwell, forms, flags,
    search, properties, measurements, tools,
    markups, modelTree, javascript
};

QString name(SidePanel value);

template <>
std::optional<SidePanel> fromName<SidePanel>(QStringView name);

template <>
constexpr auto allCases<SidePanel>() {
    using enum SidePanel;
    return std::array<SidePanel, 18>{thumbnails, bookmarks, fileAccess, layers, spaces, signatures,
                                     links,      sets,      hubwell,    forms,  flags,  search,
                                     properties, measurements, tools,   markups, modelTree, javascript};
}

QString title(SidePanel panel);
// The name of the symbol shown in the panel strip.
QString symbol(SidePanel panel);
// The keys that toggle the panel, written with the key signs ("⌘⌥1"); five panels have them.
std::optional<QString> shortcutKeys(SidePanel panel);
// The tooltip: the title, followed by " (keys)" for panels with a shortcut.
QString help(SidePanel panel);

// The panels each edge offers, in display order; every panel is on exactly one.
inline constexpr std::array<SidePanel, 11> leftRail = {
    SidePanel::thumbnails, SidePanel::bookmarks, SidePanel::fileAccess, SidePanel::layers,
    SidePanel::spaces,     SidePanel::signatures, SidePanel::links,    SidePanel::sets,
    SidePanel::hubwell,    SidePanel::forms,      SidePanel::flags};
// Search comes third, after the panels used while marking up.
inline constexpr std::array<SidePanel, 4> rightRail = {SidePanel::properties, SidePanel::measurements,
                                                       SidePanel::search, SidePanel::tools};
inline constexpr std::array<SidePanel, 3> bottomRail = {SidePanel::markups, SidePanel::modelTree,
                                                        SidePanel::javascript};

// The edge whose rail holds the panel.
PanelEdge edge(SidePanel panel);

} // namespace ostrel
