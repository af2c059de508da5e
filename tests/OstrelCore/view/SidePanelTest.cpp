/*
 * Checks that the facts kept about each side panel agree: its name, its rail and edge, and its
 * title, shortcut and help text. The loops run over allCases, so a newly added panel is drawn into
 * the checks without being listed here.
 */
#include <gtest/gtest.h>

#include "view/SidePanel.h"

#include <algorithm>

using namespace ostrel;

TEST(SidePanel, CasesRoundTripThroughTheirNamesAndOtherTextsNameNone) {
    const auto panels = allCases<SidePanel>();
    ASSERT_EQ(panels.size(), 18u);
    for (std::size_t i = 0; i < panels.size(); ++i) {
        // The values count up from zero without gaps, so a panel's value equals its position in
        // allCases.
        EXPECT_EQ(static_cast<std::size_t>(panels[i]), i);
        EXPECT_EQ(fromName<SidePanel>(name(panels[i])), panels[i]);
    }
    EXPECT_EQ(fromName<SidePanel>(QStringLiteral("thumbnails")), SidePanel::thumbnails);
    EXPECT_EQ(name(SidePanel::hubwell), QStringLiteral("hubwell"));
    EXPECT_EQ(name(SidePanel::tools), QStringLiteral("tools"));
    // Near misses that must not match: a different case, a leading space, and "Gearbin", which is
    // the title of the panel named tools.
    for (const char* text : {"Thumbnails", "markupsList", "collaboration", "", " search", "Gearbin"}) {
        EXPECT_EQ(fromName<SidePanel>(QString::fromUtf8(text)), std::nullopt) << text;
    }
}

TEST(SidePanel, EveryPanelIsOnTheRailOfItsEdgeExactlyOnce) {
    // Copied into vectors so that one loop can walk rails of different lengths.
    const std::pair<PanelEdge, std::vector<SidePanel>> rails[] = {
        {PanelEdge::left, {leftRail.begin(), leftRail.end()}},
        {PanelEdge::right, {rightRail.begin(), rightRail.end()}},
        {PanelEdge::bottom, {bottomRail.begin(), bottomRail.end()}},
    };
    for (const SidePanel panel : allCases<SidePanel>()) {
        // Counts hits instead of stopping at the first, so a panel on no rail (0) and one on two
        // rails (2) both fail.
        int found = 0;
        for (const auto& [edgeOfRail, rail] : rails) {
            if (std::find(rail.begin(), rail.end(), panel) != rail.end()) {
                ++found;
                EXPECT_EQ(edge(panel), edgeOfRail) << name(panel).toStdString();
            }
        }
        EXPECT_EQ(found, 1) << name(panel).toStdString();
    }
    // Search follows measurements although its case comes first.
    const std::array<SidePanel, 4> right = {SidePanel::properties, SidePanel::measurements, SidePanel::search,
                                            SidePanel::tools};
    // Compares the whole array, which fixes the order as well as the members.
    EXPECT_EQ(rightRail, right);
    EXPECT_EQ(leftRail.front(), SidePanel::thumbnails);
    EXPECT_EQ(leftRail.back(), SidePanel::flags);
    EXPECT_EQ(bottomRail.front(), SidePanel::markups);
}

TEST(SidePanel, HelpIsTheTitleWithTheShortcutOfTheFivePanelsThatHaveOne) {
    const std::pair<SidePanel, const char*> cases[] = {
        {SidePanel::thumbnails, "Thumbnails (⌘⌥1)"},
        {SidePanel::bookmarks, "Bookmarks (⌘⌥2)"},
        {SidePanel::markups, "Markups List (⌘⌥3)"},
        {SidePanel::properties, "Properties (⌘⌥4)"},
        {SidePanel::tools, "Gearbin (⌘⌥5)"},
        {SidePanel::measurements, "Measurements"},
        {SidePanel::search, "Search"},
        {SidePanel::modelTree, "3D Model Tree"},
    };
    for (const auto& [panel, expected] : cases) {
        EXPECT_EQ(help(panel), QString::fromUtf8(expected)) << name(panel).toStdString();
    }
    // Covers the panels missing from the table above: without shortcut keys, the help text must be
    // the bare title, with no empty brackets after it.
    int withKeys = 0;
    for (const SidePanel panel : allCases<SidePanel>()) {
        if (shortcutKeys(panel)) {
            ++withKeys;
        } else {
            EXPECT_EQ(help(panel), title(panel));
        }
    }
    EXPECT_EQ(withKeys, 5);
    EXPECT_EQ(title(SidePanel::tools), QStringLiteral("Gearbin"));
    EXPECT_EQ(symbol(SidePanel::tools), QStringLiteral("wrench.and.screwdriver"));
}
