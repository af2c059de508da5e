// The editor layout around the document: its rows, the status edit and the two observers of
// its session.

#include "ChromeBarFixture.h"
#include "panels/PanelTestSupport.h"

#include "canvas/MarkupPDFView.h"
#include "canvas/PromptSheets.h"
#include "chrome/EditorSplit.h"
#include "chrome/PanelContainer.h"
#include "chrome/PanelStrip.h"
#include "chrome/StatusBar.h"
#include "chrome/TiledDocumentsView.h"
#include "view/ViewCommand.h"
#include "widgets/StatusEdit.h"

#include <QLayout>

using namespace kestrin;
using ostrel::EditorTool;
using ostrel::MarkupKind;
using ostrel::MarkupStatus;
using ostrel::SidePanel;

namespace {

// Unlike a fixture that builds its split in SetUp, this one leaves mounting to each test, so that
// sessions and workspace can be given their state before the layout first sees them.
class EditorSplitLayoutTest : public kestrin::testing::ChromeBarFixture {
  protected:
    std::unique_ptr<EditorSplit> split;

    // Mounting over an existing split builds the new one before the old one is destroyed. A test
    // that needs the old one gone first has to reset it itself.
    void mount(DocumentSession& session) {
        split = std::make_unique<EditorSplit>(session, *workspace);
        split->resize(1440, 800);
        split->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(split.get()));
    }

    void TearDown() override {
        // Destroyed before the fixture, whose session and workspace it was built on.
        split.reset();
        ChromeBarFixture::TearDown();
    }
};

TEST_F(EditorSplitLayoutTest, CollapsedSideEdgesLeaveStripColumnStrip) {
    // Closed before mounting, so this checks how the layout starts and not how it reacts to a
    // change.
    workspace->setLeftPanel(std::nullopt);
    workspace->setRightPanel(std::nullopt);
    mount(openPages(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(split->leftStrip()->isVisible());
    EXPECT_TRUE(split->rightStrip()->isVisible());
    EXPECT_FALSE(split->leftArea()->isVisible());
    EXPECT_FALSE(split->rightArea()->isVisible());
    // The column takes the freed width.
    EXPECT_EQ(split->documentColumn()->width(), 1440 - 2 * 40);
    // The column begins right after the 40 pixel left strip; no gap is kept for the hidden area or
    // its handle.
    EXPECT_EQ(split->documentColumn()->x(), 40);

    workspace->setLeftPanel(SidePanel::bookmarks);
    QCoreApplication::processEvents();
    // 1440 - 80 for the strips - 248 for the panel leaves 1112. The resize handle has no share in
    // the sum because it lies over the edge.
    EXPECT_EQ(split->documentColumn()->width(), 1440 - 2 * 40 - 248);
}

TEST_F(EditorSplitLayoutTest, WidePanelsInASmallWindowGiveWayToTheDocumentNotTheBars) {
    workspace->setLeftPanelWidth(480);
    workspace->setRightPanelWidth(520);
    workspace->setBottomPanelHeight(480);
    workspace->setRightPanel(SidePanel::properties);
    workspace->setSplitMode(ostrel::SplitMode::vertical);
    mount(openPages(1));
    // The stored widths ask for 480 + 520 beside 80 of strips, more than the 960 there are, so the
    // layout has to squeeze.
    split->resize(960, 640);
    QCoreApplication::processEvents();
    // QRect::right() is the last column inside, so width - 1 means that the strip still ends flush
    // with the window and was not pushed out.
    EXPECT_EQ(split->rightStrip()->geometry().right(), split->width() - 1);
    // The narrowest window leaves the panels about their minimum widths and the document 480.
    EXPECT_NEAR(split->leftArea()->width(), 160, 1);
    EXPECT_EQ(split->rightArea()->width(), 240);
    // The sum closes exactly: 40 + 160 + 480 + 240 + 40 = 960.
    EXPECT_EQ(split->documentColumn()->width(), 480);
    EXPECT_EQ(split->statusBar()->geometry().bottom(), 639);
    // Squeezing affects the shown width alone; the size the user chose stays in the workspace.
    EXPECT_EQ(workspace->rightPanelWidth(), 520);
}

TEST_F(EditorSplitLayoutTest, ANewSelectionShowsThePropertiesPanelAndDeselectingLeavesIt) {
    DocumentSession& session = openPages(1);
    const ostrel::Markup markup = kestrin::testing::listedMarkup(MarkupKind::rectangle, 0, 1);
    kestrin::testing::addAll(session, {markup});
    // A selection present at mount is no change.
    session.setSelection({markup.id});
    // Any panel other than Properties would do: it makes an unwanted switch at mount visible.
    workspace->setRightPanel(SidePanel::measurements);
    mount(session);
    EXPECT_EQ(workspace->rightPanel(), SidePanel::measurements);

    session.setSelection({});
    EXPECT_EQ(workspace->rightPanel(), SidePanel::measurements);
    // The same markup as before, but selected from an empty selection, which counts as new.
    session.setSelection({markup.id});
    EXPECT_EQ(workspace->rightPanel(), SidePanel::properties);
    ASSERT_TRUE(split->rightContainer());
    EXPECT_EQ(split->rightContainer()->title(), "Properties");
    session.setSelection({});
    EXPECT_EQ(workspace->rightPanel(), SidePanel::properties);

    // A collapsed right edge opens again.
    workspace->setRightPanel(std::nullopt);
    session.setSelection({markup.id});
    EXPECT_EQ(workspace->rightPanel(), SidePanel::properties);
}

// No layout is mounted here: applyStatus works on the session alone.
TEST_F(EditorSplitLayoutTest, TheStatusEditStampsEverySelectedMarkupInOneStep) {
    DocumentSession& session = openPages(1);
    QList<ostrel::Markup> markups;
    for (int serial = 1; serial <= 4; ++serial) {
        markups.append(kestrin::testing::listedMarkup(MarkupKind::rectangle, 0, serial));
    }
    // One of the markups to be selected already has the target status, to show that it is not
    // skipped.
    markups[1].status = MarkupStatus::accepted;
    kestrin::testing::addAll(session, markups);
    // The starting depth is read and not assumed, because adding the markups may leave steps of
    // its own.
    const qsizetype steps = session.history().undoStack.size();

    // Nothing selected: nothing at all.
    applyStatus(session, MarkupStatus::accepted);
    EXPECT_EQ(session.history().undoStack.size(), steps);

    session.setSelection({markups[0].id, markups[1].id, markups[2].id});
    // A fixed time passed in makes it possible to compare modifiedAt exactly.
    const QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    applyStatus(session, MarkupStatus::accepted, now);
    // Three markups change but one step is added, so a single undo takes all of them back.
    EXPECT_EQ(session.history().undoStack.size(), steps + 1);
    EXPECT_EQ(session.undoActionName(), "Status");
    // The fourth markup is the one left unselected; it must keep both its status and its time.
    for (const ostrel::Markup& m : session.state().markups) {
        const bool selected = m.id != markups[3].id;
        EXPECT_EQ(m.status, selected ? MarkupStatus::accepted : MarkupStatus::none);
        // The one that already had the status is stamped too.
        EXPECT_EQ(m.modifiedAt == now, selected);
    }
    session.undo();
    EXPECT_EQ(session.state().markups[0].status, MarkupStatus::none);
    // Undo brings back each markup's own earlier status: the second returns to accepted, not to
    // none.
    EXPECT_EQ(session.state().markups[1].status, MarkupStatus::accepted);
}

TEST_F(EditorSplitLayoutTest, EveryToolRequestIsApplied) {
    DocumentSession& session = openPages(1);
    mount(session);
    // The second round raises the very same value. If the first request were left standing,
    // setting it again would be no change and could go unnoticed.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        workspace->setTool(EditorTool::rectangle);
        session.setToolRequest(EditorTool::pointer);
        QCoreApplication::processEvents();
        EXPECT_EQ(workspace->tool(), EditorTool::pointer);
        // Cleared once applied, which is what lets an equal request count as new.
        EXPECT_EQ(session.toolRequest(), std::nullopt);
    }
}

TEST_F(EditorSplitLayoutTest, NoToolRequestIsLostBetweenLayouts) {
    // A request raised while another document's layout is shown (a commit in a tiled pane
    // that is not active, with Reuse off), then that document mounts before the event loop runs.
    DocumentSession& background = openPages(1);
    DocumentSession& shown = openPages(1);
    mount(shown);
    workspace->setTool(EditorTool::rectangle);
    // The mounted layout belongs to the other session, so this request has to wait in its own.
    background.setToolRequest(EditorTool::pointer);
    // Reset explicitly, so that the old layout is gone before the new one is built.
    split.reset();
    mount(background);
    QCoreApplication::processEvents();
    // The tool changes although the request was raised before this layout existed, so mounting has
    // to look at what is already pending.
    EXPECT_EQ(workspace->tool(), EditorTool::pointer);
    EXPECT_EQ(background.toolRequest(), std::nullopt);

    // And "return to pointer" keeps working for that document afterwards.
    workspace->setTool(EditorTool::ellipse);
    background.setToolRequest(EditorTool::pointer);
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->tool(), EditorTool::pointer);
}

TEST_F(EditorSplitLayoutTest, TheColumnShowsTheCanvasAloneSplitOrAllDocumentsTiled) {
    DocumentSession& session = openPages(3);
    mount(session);
    // Watches the canvas through the mode changes below: it must survive the splits and be deleted
    // when tiling replaces it.
    QPointer<MarkupPDFView> canvas = split->canvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->session(), &session);
    // The session points to the view that shows it, and that pointer has to be handed on whenever
    // the canvas is replaced.
    EXPECT_EQ(session.pdfView(), canvas.data());
    EXPECT_FALSE(split->follower());
    EXPECT_FALSE(split->tiledView());
    EXPECT_EQ(split->promptSheets()->session(), &session);

    // Both splits keep the canvas in the lead, the follower on the other side of a divider.
    workspace->setSplitMode(ostrel::SplitMode::vertical);
    QCoreApplication::processEvents();
    ASSERT_TRUE(split->follower());
    EXPECT_EQ(split->canvas(), canvas.data());
    EXPECT_EQ(split->follower()->geometry().top(), canvas->geometry().top());
    EXPECT_GT(split->follower()->geometry().left(), canvas->geometry().right());
    EXPECT_EQ(split->follower()->document()->pageCount(), 3);
    QPointer<PdfView> follower = split->follower();
    workspace->setSplitMode(ostrel::SplitMode::horizontal);
    QCoreApplication::processEvents();
    // Turning the split keeps the same follower and moves it from beside the canvas to below it.
    EXPECT_EQ(split->follower(), follower.data());
    EXPECT_EQ(split->follower()->geometry().left(), canvas->geometry().left());
    EXPECT_GT(split->follower()->geometry().top(), canvas->geometry().bottom());

    // The follower follows the page while the workspace syncs the views.
    workspace->setSyncViews(true);
    session.request(ostrel::ViewCommand::GoToPage{2});
    // Several passes, because handling one event may post others that need another pass.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    // Pages count from zero, so 2 is the last of the three.
    EXPECT_EQ(split->follower()->currentPage(), 2);

    workspace->setSplitMode(ostrel::SplitMode::none);
    // The split lets go of the follower at once, while the object itself lives until the deferred
    // deletion below.
    EXPECT_FALSE(split->follower());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(follower);
    EXPECT_TRUE(canvas);

    // Tiled even with one document; the single canvas goes.
    workspace->setTileMode(ostrel::TileMode::grid);
    ASSERT_TRUE(split->tiledView());
    // Panes count documents, not pages: openPages(3) opened one document of three pages.
    ASSERT_EQ(split->tiledView()->panes().size(), 1);
    EXPECT_NE(split->canvas(), canvas.data());
    // While tiled, canvas() answers with another view, and the session must already point to it
    // before the old canvas is deleted.
    EXPECT_EQ(session.pdfView(), split->canvas());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(canvas);
    workspace->setTileMode(ostrel::TileMode::none);
    EXPECT_FALSE(split->tiledView());
    ASSERT_TRUE(split->canvas());
    // Going back replaces the view once more, so the session's pointer has to move again.
    EXPECT_EQ(session.pdfView(), split->canvas());
}

TEST_F(EditorSplitLayoutTest, APromptPendingAtMountIsAskedAndAnotherSessionsIsNot) {
    DocumentSession& other = openPages(1);
    DocumentSession& session = openPages(1);
    other.setDepthPrompt(DepthPrompt{QUuid::createUuid(), QUuid::createUuid()});
    session.setDepthPrompt(DepthPrompt{QUuid::createUuid(), QUuid::createUuid()});
    mount(session);
    ASSERT_TRUE(split->promptSheets()->depthSheet());
    EXPECT_TRUE(split->promptSheets()->depthSheet()->isVisible());
    // Leaving closes the sheet; the question stays with its document.
    split->stopFeeding();
    QCoreApplication::processEvents();
    EXPECT_FALSE(split->promptSheets()->depthSheet());
    // Closing the sheet this way must not count as an answer, or the prompt would be lost when the
    // user switches documents.
    EXPECT_TRUE(session.depthPrompt());
}

} // namespace

