/*
 * Checks how the panel layout and the tile mode travel between the settings file and the
 * workspace. start() writes settings text and makes a workspace on it, restart() makes another on
 * the same settings as the next run would, and storedValues() shows the text that was written.
 * layoutOf() gathers the getters into one Layout, so a whole layout can be compared at once.
 * Values are repaired when they are read: unknown names fall back to the default, and sizes are
 * brought into their range.
 */
#include <gtest/gtest.h>

#include "WorkspaceFixture.h"

#include <QSignalSpy>

using namespace kestrin;
using ostrel::PanelEdge;
using ostrel::SidePanel;
using ostrel::TileMode;

namespace {

using WorkspaceLayoutTest = kestrin::testing::WorkspaceFixture;

// The field defaults are the layout of a workspace without settings, so a case below states only
// what its settings change.
struct Layout {
    std::optional<SidePanel> left = SidePanel::thumbnails;
    std::optional<SidePanel> right;
    std::optional<SidePanel> bottom = SidePanel::markups;
    double leftWidth = 248;
    double rightWidth = 320;
    double bottomHeight = 210;
    double thumbnailWidth = 72;
    SidePanel lastLeft = SidePanel::thumbnails;
    SidePanel lastRight = SidePanel::properties;
    SidePanel lastBottom = SidePanel::markups;
    TileMode tileMode = TileMode::none;
    // Compares each field, the sizes exactly. A new field takes part by itself, but layoutOf() and
    // PrintTo() have to be extended by hand.
    bool operator==(const Layout&) const = default;
};

// The values are matched to the fields of Layout by position. Two widths in the wrong order would
// still compile.
Layout layoutOf(const WorkspaceModel& w) {
    return {w.leftPanel(),     w.rightPanel(),    w.bottomPanel(),    w.leftPanelWidth(),
            w.rightPanelWidth(), w.bottomPanelHeight(), w.thumbnailWidth(), w.lastLeftPanel(),
            w.lastRightPanel(), w.lastBottomPanel(), w.tileMode()};
}

// Also takes a plain SidePanel, which converts to an optional holding it. An edge with no panel
// reads "(none)".
std::string describe(const std::optional<SidePanel>& panel) {
    return panel ? name(*panel).toStdString() : std::string("(none)");
}

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Layout.
// Without it a failed comparison would print the raw bytes.
void PrintTo(const Layout& l, std::ostream* os) {
    *os << "left " << describe(l.left) << " right " << describe(l.right) << " bottom " << describe(l.bottom)
        << " sizes " << l.leftWidth << "/" << l.rightWidth << "/" << l.bottomHeight << "/" << l.thumbnailWidth
        << " last " << describe(l.lastLeft) << "/" << describe(l.lastRight) << "/" << describe(l.lastBottom)
        << " tile " << name(l.tileMode).toStdString();
}

} // namespace

TEST_F(WorkspaceLayoutTest, RestoresTheStoredLayoutAndWritesNothingAtStart) {
    struct Case {
        // Null means there is no settings file, while an empty text means a file with only the
        // [General] line.
        const char* settings;
        std::function<void(Layout&)> expect;
    };
    // A panel name has to match exactly, capitals included, and belong to its edge, so "Bookmarks"
    // and properties on the left are ignored. A shown panel is also the last one, whatever the
    // last key says; on a collapsed edge the last key decides. Only "true" collapses here, not "1"
    // or "yes". A width of "abc" or "nan" leaves the default, while "inf" is clamped to the upper
    // limit of 520.
    const std::vector<Case> cases = {
        {nullptr, [](Layout&) {}},
        {"", [](Layout&) {}},
        {"kestrin.leftPanel=properties\n", [](Layout&) {}},
        {"kestrin.leftPanel=Bookmarks\nkestrin.bottomPanel=gone\n", [](Layout&) {}},
        {"kestrin.leftPanel=bookmarks\n",
         [](Layout& l) { l.left = l.lastLeft = SidePanel::bookmarks; }},
        {"kestrin.rightPanel=measurements\nkestrin.lastRightPanel=tools\n",
         [](Layout& l) { l.right = l.lastRight = SidePanel::measurements; }},
        {"kestrin.rightPanelCollapsed=true\nkestrin.rightPanel=search\nkestrin.lastRightPanel=tools\n",
         [](Layout& l) { l.lastRight = SidePanel::tools; }},
        {"kestrin.bottomPanelCollapsed=true\nkestrin.lastBottomPanel=modelTree\n",
         [](Layout& l) {
             // The edge stays closed, but modelTree is remembered as the panel to open it with.
             l.bottom = std::nullopt;
             l.lastBottom = SidePanel::modelTree;
         }},
        {"kestrin.leftPanelCollapsed=1\nkestrin.bottomPanelCollapsed=yes\n", [](Layout&) {}},
        {"kestrin.lastLeftPanel=markups\nkestrin.lastRightPanel=thumbnails\nkestrin.lastBottomPanel=tools\n",
         [](Layout&) {}},
        {"kestrin.rightPanelWidth=1000\n", [](Layout& l) { l.rightWidth = 520; }},
        {"kestrin.rightPanelWidth=100\n", [](Layout& l) { l.rightWidth = 240; }},
        {"kestrin.rightPanelWidth=inf\n", [](Layout& l) { l.rightWidth = 520; }},
        {"kestrin.rightPanelWidth=abc\n", [](Layout&) {}},
        {"kestrin.rightPanelWidth=nan\n", [](Layout&) {}},
        {"kestrin.leftPanelWidth=-inf\nkestrin.bottomPanelHeight=300.5\nkestrin.thumbnailWidth=10\n",
         [](Layout& l) {
             // Minus infinity is clamped to the lower limit of 160, a thumbnail width of 10 goes
             // up to 48, and 300.5 lies within the range and keeps its fraction.
             l.leftWidth = 160;
             l.bottomHeight = 300.5;
             l.thumbnailWidth = 48;
         }},
        {"kestrin.leftPanelWidth=481\nkestrin.bottomPanelHeight=1e9\nkestrin.thumbnailWidth=200.5\n",
         [](Layout& l) {
             // Just over the limit or far over it makes no difference: 481 and 1e9 both become
             // 480, and 200.5 becomes 200.
             l.leftWidth = 480;
             l.bottomHeight = 480;
             l.thumbnailWidth = 200;
         }},
        {"kestrin.tileMode=grid\n", [](Layout& l) { l.tileMode = TileMode::grid; }},
        {"kestrin.tileMode=Grid\n", [](Layout&) {}},
        {"kestrin.tileMode=tiles\n", [](Layout&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "(no settings file)");
        start(c.settings ? QByteArray(c.settings) : QByteArray());
        const QByteArray before = settingsBytes();
        // Starts from the defaults, then the case changes the fields it is about.
        Layout expected;
        c.expect(expected);
        EXPECT_EQ(layoutOf(*workspace), expected);
        EXPECT_FALSE(workspace->isRestoringLayout());
        EXPECT_EQ(settingsBytes(), before) << "nothing is written at start";
    }
}

TEST_F(WorkspaceLayoutTest, ACollapsedEdgeOpensWithItsLastPanel) {
    // The last key and the panel key differ on purpose: the edge has to open with modelTree and
    // not with markups.
    start("kestrin.bottomPanelCollapsed=true\nkestrin.lastBottomPanel=modelTree\nkestrin.bottomPanel=markups\n");
    ASSERT_EQ(workspace->bottomPanel(), std::nullopt);
    workspace->toggleEdge(PanelEdge::bottom);
    EXPECT_EQ(workspace->bottomPanel(), SidePanel::modelTree);
    EXPECT_EQ(storedValues().value("kestrin.bottomPanel"), "modelTree");
    EXPECT_EQ(storedValues().value("kestrin.bottomPanelCollapsed"), "false");
}

TEST_F(WorkspaceLayoutTest, TogglingPanelsAndEdges) {
    start();
    workspace->setRightPanel(SidePanel::properties);
    // Watches only from here, so the assignment above is not counted. The three changes are
    // measurements shown, hidden and shown again.
    QSignalSpy rightChanges(workspace.get(), &WorkspaceModel::rightPanelChanged);

    // Toggling a panel that is not shown replaces the one on its edge. Toggling the shown one
    // closes the edge but keeps it as the last panel.
    workspace->toggle(SidePanel::measurements);
    EXPECT_EQ(workspace->rightPanel(), SidePanel::measurements);
    EXPECT_EQ(workspace->lastRightPanel(), SidePanel::measurements);
    workspace->toggle(SidePanel::measurements);
    EXPECT_EQ(workspace->rightPanel(), std::nullopt);
    EXPECT_EQ(workspace->lastRightPanel(), SidePanel::measurements);
    workspace->toggleEdge(PanelEdge::right);
    EXPECT_EQ(workspace->rightPanel(), SidePanel::measurements);
    EXPECT_EQ(rightChanges.count(), 3);
    // A panel goes to its own edge whatever edge asked.
    workspace->toggle(SidePanel::bookmarks);
    EXPECT_EQ(workspace->leftPanel(), SidePanel::bookmarks);
    EXPECT_EQ(workspace->rightPanel(), SidePanel::measurements);

    // The bottom edge starts open on markups, so the first toggle closes it.
    workspace->toggleEdge(PanelEdge::bottom);
    ASSERT_EQ(workspace->bottomPanel(), std::nullopt);
    workspace->toggle(SidePanel::markups);
    EXPECT_EQ(workspace->bottomPanel(), SidePanel::markups);
    workspace->toggleEdge(PanelEdge::bottom);
    // On a closed edge the panel asked for opens, not the last one, which is markups here.
    workspace->toggle(SidePanel::javascript);
    EXPECT_EQ(workspace->bottomPanel(), SidePanel::javascript);

    // The next run starts with what was left.
    const Layout left = layoutOf(*workspace);
    // Taken with the last panels and the sizes, so the next run has to match in those too.
    restart();
    EXPECT_EQ(layoutOf(*workspace), left);
}

TEST_F(WorkspaceLayoutTest, CollapsingWritesTheFlagAndTheLastPanelOnly) {
    start();
    workspace->setLeftPanel(SidePanel::layers);
    EXPECT_EQ(storedValues().value("kestrin.leftPanel"), "layers");
    EXPECT_EQ(storedValues().value("kestrin.lastLeftPanel"), "layers");
    EXPECT_EQ(storedValues().value("kestrin.leftPanelCollapsed"), "false");
    const QMap<QString, QString> before = storedValues();

    workspace->toggleEdge(PanelEdge::left);
    QMap<QString, QString> after = storedValues();
    EXPECT_EQ(after.value("kestrin.leftPanelCollapsed"), "true");
    EXPECT_EQ(after.value("kestrin.lastLeftPanel"), "layers");
    // Only the flag is put back in the copy. If the maps are then equal, collapsing changed no
    // other key.
    after.insert("kestrin.leftPanelCollapsed", "false");
    EXPECT_EQ(after, before) << "the panel key keeps the last shown panel";

    restart();
    EXPECT_EQ(workspace->leftPanel(), std::nullopt);
    workspace->toggleEdge(PanelEdge::left);
    EXPECT_EQ(workspace->leftPanel(), SidePanel::layers);
}

TEST_F(WorkspaceLayoutTest, TileModeIsStoredOnEveryAssignment) {
    start();
    workspace->setTileMode(TileMode::cascade);
    EXPECT_EQ(storedValues().value("kestrin.tileMode"), "cascade");
    restart();
    EXPECT_EQ(workspace->tileMode(), TileMode::cascade);
    // Going back to none is written as a word of its own; the key is not just removed.
    workspace->setTileMode(TileMode::none);
    EXPECT_EQ(storedValues().value("kestrin.tileMode"), "none");
}

TEST_F(WorkspaceLayoutTest, SizesAreStoredWhenAsked) {
    start();
    // The thumbnail width is clamped to 48 to 200 when it is assigned and stored at once, unlike
    // the panel sizes further down.
    workspace->setThumbnailWidth(10);
    EXPECT_EQ(workspace->thumbnailWidth(), 48);
    EXPECT_EQ(storedValues().value("kestrin.thumbnailWidth"), "48");
    workspace->setThumbnailWidth(500);
    EXPECT_EQ(workspace->thumbnailWidth(), 200);
    EXPECT_EQ(storedValues().value("kestrin.thumbnailWidth"), "200");
    // NaN falls to the lower limit and does not keep the 200 from before.
    workspace->setThumbnailWidth(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(workspace->thumbnailWidth(), 48);

    // A drag assigns sizes without storing them; its end stores them as they are.
    workspace->setLeftPanelWidth(300);
    // Over the limit of 520, yet kept and stored as 1000. The clamp comes only when the next run
    // reads it.
    workspace->setRightPanelWidth(1000);
    workspace->setBottomPanelHeight(150.25);
    EXPECT_FALSE(storedValues().contains("kestrin.leftPanelWidth"));
    workspace->persistPanelSizes();
    const QMap<QString, QString> stored = storedValues();
    EXPECT_EQ(stored.value("kestrin.leftPanelWidth"), "300");
    EXPECT_EQ(stored.value("kestrin.rightPanelWidth"), "1000") << "not clamped when stored";
    EXPECT_EQ(stored.value("kestrin.bottomPanelHeight"), "150.25");
    restart();
    EXPECT_EQ(workspace->leftPanelWidth(), 300);
    EXPECT_EQ(workspace->rightPanelWidth(), 520);
    EXPECT_EQ(workspace->bottomPanelHeight(), 150.25);
    EXPECT_EQ(workspace->thumbnailWidth(), 48);
}
