// The side-panel hosts of the editor layout: strips, frames, the bottom dock, the resize
// handles and the panel bodies, driven through real clicks and drags.

#include "ChromeBarFixture.h"

#include "chrome/BottomDock.h"
#include "chrome/EditorSplit.h"
#include "chrome/NavigationBar.h"
#include "chrome/PanelContainer.h"
#include "chrome/PanelStrip.h"
#include "chrome/StatusBar.h"
#include "panels/BookmarkPanel.h"
#include "panels/MarkupsListPanel.h"
#include "panels/PlaceholderPanel.h"
#include "panels/SearchPanel.h"
#include "widgets/EdgeResizeHandle.h"
#include "widgets/KestrinButtonStyle.h"
#include "workspace/SettingsStore.h"

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>

using namespace kestrin;
using kestrin::testing::click;
using ostrel::SidePanel;

namespace {

// A fresh split over a two-page document is shown for each test. The tests click and drag its real
// child widgets, then compare the workspace, which holds the chosen panels and sizes, with what
// the widgets show, so a change that reaches just one of the two fails.
class EditorSplitHostsTest : public kestrin::testing::ChromeBarFixture {
  protected:
    std::unique_ptr<EditorSplit> split;

    // The base SetUp has to come first because openPages and the workspace belong to the fixture.
    // Waiting for exposure gives the later visibility and geometry checks a window that is really
    // on screen; if it fails, GoogleTest skips the test body.
    void SetUp() override {
        ChromeBarFixture::SetUp();
        DocumentSession& session = openPages(2);
        split = std::make_unique<EditorSplit>(session, *workspace);
        split->resize(1440, 800);
        split->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(split.get()));
    }

    void TearDown() override {
        // The split was built on the fixture's session and workspace, so it goes while both still
        // exist.
        split.reset();
        ChromeBarFixture::TearDown();
    }

    // Lets bodies that were dropped be deleted.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Mouse events for a drag on `handle` from its middle, each at a translation from the press;
    // the handle may move under the pointer meanwhile, as it does in a real drag.
    struct Dragger {
        // Must stay the first member: Dragger{handle} sets just this one, and the two below are
        // computed from it in declaration order.
        QWidget* handle;
        QPoint local = handle->rect().center();
        // Fixed when the Dragger is built, so build it after the layout has settled and right
        // before the press.
        QPoint global = handle->mapToGlobal(local);

        // The screen position is the press point plus t, and the local position is worked out
        // afresh for each event. If the handle has already followed the pointer by 100, a move of
        // {100, 0} arrives at its middle again, so travel can't be read from the local position
        // alone.
        void send(QEvent::Type type, QPoint t, Qt::MouseButton button, Qt::MouseButtons buttons) const {
            QMouseEvent event(type, QPointF(handle->mapFromGlobal(global + t)), QPointF(global + t), button, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &event);
        }
        void press() const { send(QEvent::MouseButtonPress, {}, Qt::LeftButton, Qt::LeftButton); }
        // As Qt reports real input, a move names no causing button and carries the held one; the
        // release below names the left button but no longer lists it as held.
        void move(QPoint t) const { send(QEvent::MouseMove, t, Qt::NoButton, Qt::LeftButton); }
        void release(QPoint t) const { send(QEvent::MouseButtonRelease, t, Qt::LeftButton, Qt::NoButton); }
    };

    // The fatal assertion leaves this helper, not the test that called it, so a hidden handle
    // shows up as a failure here followed by a failed size check in the caller.
    static void drag(QWidget* handle, QPoint translation) {
        ASSERT_TRUE(handle->isVisible());
        const Dragger dragger{handle};
        dragger.press();
        dragger.move(translation);
        dragger.release(translation);
    }
};

TEST_F(EditorSplitHostsTest, AStripButtonTogglesItsPanelAndAnotherOfTheRailReplacesIt) {
    EXPECT_EQ(split->leftStrip()->width(), 40);
    // Fatal, because the next line dereferences the container; a closed edge has none.
    ASSERT_TRUE(split->leftContainer());
    EXPECT_EQ(split->leftContainer()->title(), "Thumbnails");
    EXPECT_TRUE(split->leftStrip()->button(SidePanel::thumbnails)->isSelected());
    EXPECT_EQ(split->leftStrip()->button(SidePanel::thumbnails)->toolTip(), "Thumbnails (Ctrl+Alt+1)");
    EXPECT_EQ(split->leftStrip()->button(SidePanel::layers)->toolTip(), "Layers");

    click(split->leftStrip()->button(SidePanel::thumbnails));
    // No events are processed between the click and these checks, so the workspace, area, handle
    // and button all have to change within the click itself.
    EXPECT_EQ(workspace->leftPanel(), std::nullopt);
    EXPECT_FALSE(split->leftContainer());
    EXPECT_FALSE(split->leftArea()->isVisible());
    EXPECT_FALSE(split->leftHandle()->isVisible());
    EXPECT_FALSE(split->leftStrip()->button(SidePanel::thumbnails)->isSelected());

    click(split->leftStrip()->button(SidePanel::thumbnails));
    EXPECT_EQ(workspace->leftPanel(), SidePanel::thumbnails);
    EXPECT_TRUE(split->leftArea()->isVisible());

    // A QPointer becomes null when its object is destroyed, which lets the end of the test tell a
    // frame that is merely hidden from one that is gone.
    QPointer<PanelContainer> before = split->leftContainer();
    click(split->leftStrip()->button(SidePanel::bookmarks));
    EXPECT_EQ(workspace->leftPanel(), SidePanel::bookmarks);
    ASSERT_TRUE(split->leftContainer());
    EXPECT_EQ(split->leftContainer()->title(), "Bookmarks");
    EXPECT_TRUE(qobject_cast<BookmarkPanel*>(split->leftContainer()->content()));
    EXPECT_TRUE(split->leftStrip()->button(SidePanel::bookmarks)->isSelected());
    EXPECT_FALSE(split->leftStrip()->button(SidePanel::thumbnails)->isSelected());
    // The old frame goes once control returns, not inside the click.
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->isVisible());
    // Deferred deletions are asked for by type, since processing ordinary events may leave them
    // pending outside a running event loop.
    settle();
    EXPECT_FALSE(before);
}

TEST_F(EditorSplitHostsTest, AFramesCloseButtonHidesItsOwnPanel) {
    click(split->rightStrip()->button(SidePanel::search));
    ASSERT_TRUE(split->rightContainer());
    EXPECT_EQ(split->rightContainer()->title(), "Search");
    EXPECT_TRUE(qobject_cast<SearchPanel*>(split->rightContainer()->content()));
    EXPECT_EQ(split->rightContainer()->closeButton()->toolTip(), "Close panel");

    click(split->rightContainer()->closeButton());
    EXPECT_EQ(workspace->rightPanel(), std::nullopt);
    // Closing the right frame must leave the left edge as it was.
    EXPECT_EQ(workspace->leftPanel(), SidePanel::thumbnails);
    EXPECT_FALSE(split->rightArea()->isVisible());
    settle();

    click(split->leftContainer()->closeButton());
    EXPECT_EQ(workspace->leftPanel(), std::nullopt);
    // The closed panel is remembered apart from the current one, which is now empty.
    EXPECT_EQ(workspace->lastLeftPanel(), SidePanel::thumbnails);
}

TEST_F(EditorSplitHostsTest, TheSelectedBottomTabStaysAndTheChevronCollapsesTheDock) {
    BottomDock* dock = split->bottomDock();
    EXPECT_EQ(dock->height(), 210);
    EXPECT_TRUE(qobject_cast<MarkupsListPanel*>(dock->body()));
    EXPECT_EQ(dock->tab(SidePanel::markups)->toolTip(), "Markups List (Ctrl+Alt+3)");
    EXPECT_EQ(dock->tab(SidePanel::modelTree)->toolTip(), "3D Model Tree");
    EXPECT_EQ(dock->hideButton()->toolTip(), "Hide bottom panel (Ctrl+Alt+\\)");

    // Kept to compare addresses: clicking the tab that is already selected neither closes the
    // dock, as a strip button would, nor rebuilds its body.
    QWidget* list = dock->body();
    click(dock->tab(SidePanel::markups));
    EXPECT_EQ(workspace->bottomPanel(), SidePanel::markups);
    EXPECT_EQ(dock->body(), list);
    EXPECT_TRUE(dock->tab(SidePanel::markups)->isSelected());

    click(dock->tab(SidePanel::javascript));
    EXPECT_EQ(workspace->bottomPanel(), SidePanel::javascript);
    auto* placeholder = qobject_cast<PlaceholderPanel*>(dock->body());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->titleLabel()->text(), "JavaScript Console");

    click(dock->hideButton());
    EXPECT_EQ(workspace->bottomPanel(), std::nullopt);
    EXPECT_EQ(workspace->lastBottomPanel(), SidePanel::javascript);
    EXPECT_FALSE(dock->isVisible());
    // Collapsed, the navigation bar sits right on the status bar and the handle neither shows
    // nor takes the mouse.
    EXPECT_FALSE(split->bottomHandle()->isVisible());
    // Runs the pending layout requests so that the geometry read next is the one after the
    // collapse.
    QCoreApplication::processEvents();
    split->layout()->activate();
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the + 1 to
    // reach the row where the status bar starts.
    EXPECT_EQ(split->navigationBar()->geometry().bottom() + 1, split->statusBar()->geometry().top());
    const QPoint onNavTop = split->navigationBar()->geometry().topLeft() + QPoint(300, 1);
    // childAt passes over hidden widgets, so a handle left visible across the top of the bar would
    // be found here.
    EXPECT_NE(split->childAt(onNavTop), split->bottomHandle());
}

TEST_F(EditorSplitHostsTest, EachPanelHasItsOwnBody) {
    DocumentSession& session = *workspace->active();
    for (const SidePanel panel : ostrel::allCases<SidePanel>()) {
        // The unique_ptr takes the body over, so each one is destroyed before the next panel is
        // built.
        std::unique_ptr<QWidget> body(EditorSplit::panelBody(panel, session, *workspace));
        ASSERT_TRUE(body) << ostrel::name(panel).toStdString();
        const std::optional<PlaceholderPanel::Texts> texts = PlaceholderPanel::texts(panel);
        auto* placeholder = qobject_cast<PlaceholderPanel*>(body.get());
        // Checked both ways: a placeholder without texts fails, and so does a real panel that
        // still has placeholder texts.
        EXPECT_EQ(placeholder != nullptr, texts.has_value()) << ostrel::name(panel).toStdString();
        if (placeholder && texts) {
            EXPECT_EQ(placeholder->titleLabel()->text(), texts->title);
            EXPECT_EQ(placeholder->detailLabel()->text(), texts->detail);
        }
    }
    // The loop tells placeholders from real panels but not one real panel from another, so these
    // three are pinned to their types.
    std::unique_ptr<QWidget> markups(EditorSplit::panelBody(SidePanel::markups, session, *workspace));
    EXPECT_TRUE(qobject_cast<MarkupsListPanel*>(markups.get()));
    std::unique_ptr<QWidget> search(EditorSplit::panelBody(SidePanel::search, session, *workspace));
    EXPECT_TRUE(qobject_cast<SearchPanel*>(search.get()));
    std::unique_ptr<QWidget> bookmarks(EditorSplit::panelBody(SidePanel::bookmarks, session, *workspace));
    EXPECT_TRUE(qobject_cast<BookmarkPanel*>(bookmarks.get()));
}

TEST_F(EditorSplitHostsTest, HandlesResizeTheirEdgeWithinItsBounds) {
    // Opens the right edge, because drag() insists on a visible handle.
    workspace->setRightPanel(SidePanel::properties);
    // Pointers to members let one loop drive all three edges through the same steps.
    struct Case {
        const char* name;
        EdgeResizeHandle* (EditorSplit::*handle)() const;
        double (WorkspaceModel::*size)() const;
        void (WorkspaceModel::*setSize)(double);
        double from;
        QPoint translation;
        double expected;
    };
    // Left grows to the right, right grows to the left and bottom grows upwards. The left handle
    // by 500 gives 248 + 500 = 748, held at 480; by -1000 it stops at 160. The right handle by 100
    // gives 320 - 100 = 220, raised to 240, and by -100 gives 420 unclamped. The bottom handle by
    // -50 gives 260; by 200 it would leave 10 and stops at 110.
    const Case cases[] = {
        {"left wider", &EditorSplit::leftHandle, &WorkspaceModel::leftPanelWidth, &WorkspaceModel::setLeftPanelWidth, 248, {500, 0}, 480},
        {"left far left", &EditorSplit::leftHandle, &WorkspaceModel::leftPanelWidth, &WorkspaceModel::setLeftPanelWidth, 248, {-1000, 0}, 160},
        {"right to the right", &EditorSplit::rightHandle, &WorkspaceModel::rightPanelWidth, &WorkspaceModel::setRightPanelWidth, 320, {100, 0}, 240},
        {"right to the left", &EditorSplit::rightHandle, &WorkspaceModel::rightPanelWidth, &WorkspaceModel::setRightPanelWidth, 320, {-100, 0}, 420},
        {"bottom up", &EditorSplit::bottomHandle, &WorkspaceModel::bottomPanelHeight, &WorkspaceModel::setBottomPanelHeight, 210, {0, -50}, 260},
        {"bottom down", &EditorSplit::bottomHandle, &WorkspaceModel::bottomPanelHeight, &WorkspaceModel::setBottomPanelHeight, 210, {0, 200}, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ((*workspace).*c.setSize)(c.from);
        // The handle must have moved to the edge of the size just set before the drag records its
        // press point.
        QCoreApplication::processEvents();
        drag((*split.*c.handle)(), c.translation);
        EXPECT_EQ(((*workspace).*c.size)(), c.expected);
    }
    // The areas follow the sizes.
    EXPECT_EQ(split->rightArea()->width(), 420);
    // These two sizes come from the last case of each edge, so reordering the cases changes them.
    EXPECT_EQ(split->bottomDock()->height(), 110);
}

TEST_F(EditorSplitHostsTest, ADragIsMeasuredFromItsStartAndStoredOnceAtItsEnd) {
    EdgeResizeHandle* handle = split->leftHandle();
    // The handle straddles the panel's trailing edge.
    split->layout()->activate();
    // The area's width, taken as an x of its own, is one past its last pixel; mapped into the
    // split it is the line that the 8 pixel handle covers by 4 on either side.
    const int edge = split->leftArea()->mapTo(split.get(), QPoint(split->leftArea()->width(), 0)).x();
    EXPECT_EQ(handle->geometry().left(), edge - 4);
    EXPECT_EQ(handle->width(), 8);
    EXPECT_EQ(handle->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(handle->toolTip(), "Resize left panel");
    EXPECT_EQ(handle->accessibleName(), "Resize left panel");

    const Dragger dragger{handle};
    dragger.press();
    // Each move replaces the one before. From 248 the last one gives 248 - 30 = 218; adding the
    // moves up would give 248 + 420 = 668 and end at the upper bound of 480.
    for (const int dx : {100, 200, 150, -30}) {
        dragger.move({dx, 0});
        // Lets the layout carry the handle along between moves, which is what makes the local
        // positions shift under the pointer.
        QCoreApplication::processEvents();
    }
    // Live while dragging, and nothing stored yet.
    EXPECT_EQ(workspace->leftPanelWidth(), 218);
    EXPECT_EQ(split->leftArea()->width(), 218);
    EXPECT_FALSE(settings->value(Settings::leftPanelWidth));
    dragger.release({-30, 0});
    EXPECT_EQ(settings->value(Settings::leftPanelWidth), 218);

    // A press without a move is no drag: nothing changes and nothing is stored.
    settings->setValue(Settings::leftPanelWidth, 1);
    // A new Dragger, because the handle has moved since the first one recorded its press point.
    const Dragger still{handle};
    still.press();
    still.release({});
    // The 1 is a marker that differs from the real width, so a needless write of 218 on release
    // would show.
    EXPECT_EQ(settings->value(Settings::leftPanelWidth), 1);
    EXPECT_EQ(workspace->leftPanelWidth(), 218);
}

} // namespace
