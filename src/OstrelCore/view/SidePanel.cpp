/*
 * Answers questions about a side panel from one constant table, with a row per panel that holds
 * its name, texts, symbol and keys. row() uses the enum value as the index, so table and enum must
 * keep the same order. The edge is worked out from that order too, not from the table.
 */
#include "view/SidePanel.h"

#include <cstddef>

namespace ostrel {

namespace {

// The keys are UTF-16 because signs such as ⌘ do not exist in Latin-1, which the other texts are
// read as. Null means no shortcut.
struct PanelRow {
    const char* name;
    const char* title;
    const char* symbol;
    const char16_t* keys;
};

const PanelRow panelRows[] = {
    {"thumbnails", "Thumbnails", "rectangle.grid.1x2", u"⌘⌥1"},
    {"bookmarks", "Bookmarks", "bookmark", u"⌘⌥2"},
    {"fileAccess", "File Access", "folder", nullptr},
    {"layers", "Layers", "square.3.layers.3d", nullptr},
    {"spaces", "Spaces", "square.split.2x2", nullptr},
    {"signatures", "Signatures", "signature", nullptr},
    {"links", "Links", "link", nullptr},
    {"sets", "Sets", "rectangle.on.rectangle", nullptr},
    {"hubwell", "Hubwell", "person.2", nullptr},
    {"forms", "Forms", "list.clipboard", nullptr},
    {"flags", "Flags", "flag", nullptr},
    {"search", "Search", "magnifyingglass", nullptr},
    {"properties", "Properties", "slider.horizontal.3", u"⌘⌥4"},
    {"measurements", "Measurements", "ruler", nullptr},
    {"tools", "Gearbin", "wrench.and.screwdriver", u"⌘⌥5"},
    {"markups", "Markups List", "list.bullet.rectangle", u"⌘⌥3"},
    {"modelTree", "3D Model Tree", "cube", nullptr},
    {"javascript", "JavaScript Console", "chevron.left.forwardslash.chevron.right", nullptr},
};

// Checks the number of rows, not their order: two swapped rows would still compile and exchange
// their panels' texts.
static_assert(std::size(panelRows) == allCases<SidePanel>().size());
// 11 + 4 + 3 = 18. A panel listed twice in place of another would pass.
static_assert(leftRail.size() + rightRail.size() + bottomRail.size() == allCases<SidePanel>().size());

const PanelRow& row(SidePanel panel) {
    return panelRows[static_cast<std::size_t>(panel)];
}

} // namespace

QString name(SidePanel value) {
    return QString::fromLatin1(row(value).name);
}

template <>
std::optional<SidePanel> fromName<SidePanel>(QStringView text) {
    for (const SidePanel value : allCases<SidePanel>()) {
        // Matches the case name, not the title: "tools" is found, "Gearbin" is not.
        if (text == QLatin1String(row(value).name)) {
            return value;
        }
    }
    return std::nullopt;
}

QString title(SidePanel panel) {
    return QString::fromLatin1(row(panel).title);
}

QString symbol(SidePanel panel) {
    return QString::fromLatin1(row(panel).symbol);
}

std::optional<QString> shortcutKeys(SidePanel panel) {
    const char16_t* keys = row(panel).keys;
    if (!keys) {
        return std::nullopt;
    }
    return QString::fromUtf16(keys);
}

// Thumbnails gives "Thumbnails (⌘⌥1)", Links just "Links".
QString help(SidePanel panel) {
    const std::optional<QString> keys = shortcutKeys(panel);
    if (!keys) {
        return title(panel);
    }
    return title(panel) + QStringLiteral(" (") + *keys + QLatin1Char(')');
}

PanelEdge edge(SidePanel panel) {
    // The rails hold the cases in three runs of declaration order.
    if (panel <= SidePanel::flags) {
        // A new panel must be declared inside its edge's run, or it lands on the wrong side.
        return PanelEdge::left;
    }
    if (panel <= SidePanel::tools) {
        return PanelEdge::right;
    }
    return PanelEdge::bottom;
}

} // namespace ostrel
