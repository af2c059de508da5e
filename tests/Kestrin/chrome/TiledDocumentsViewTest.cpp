// The tiled view of all documents: its arrangements and its panes.

#include "ChromeBarFixture.h"
#include "panels/PanelTestSupport.h"

#include "canvas/MarkupPDFView.h"
#include "chrome/EditorSplit.h"
#include "chrome/TiledDocumentsView.h"
#include "editing/MarkupCommand.h"

#include <QMenu>
#include <QMouseEvent>

using namespace kestrin;
using ostrel::TileMode;
using Placement = kestrin::TiledDocumentsView::Placement;

namespace {

TEST(TiledArrangement, GridsHaveCeilSqrtColumnsOfWholeCellsWithEmptyCellsAfterTheLast) {
    // The columns are the square root rounded up and the rows are what the count then needs. Five
    // documents give 3 columns (from 2.24) and 2 rows, so 6 cells with 1 empty; ten give 4 columns
    // and 3 rows, so 12 cells with 2 empty.
    struct Case {
        int count;
        int rows;
        int columns;
        int empty;
    };
    const QSizeF size(1200, 900);
    for (const Case c : {Case{1, 1, 1, 0}, Case{2, 1, 2, 0}, Case{3, 2, 2, 1}, Case{4, 2, 2, 0}, Case{5, 2, 3, 1},
                         Case{10, 3, 4, 2}}) {
        SCOPED_TRACE(c.count);
        const QList<Placement> cells = TiledDocumentsView::arrange(TileMode::grid, c.count, size, 0);
        ASSERT_EQ(cells.size(), c.rows * c.columns);
        int empty = 0;
        for (int k = 0; k < cells.size(); ++k) {
            // Cells are listed row by row, so with 3 columns index 4 is row 1, column 1.
            const int row = k / c.columns;
            const int column = k % c.columns;
            // Cells are W/c × H/r; the 1-point gaps come on top.
            const double w = size.width() / c.columns;
            const double h = size.height() / c.rows;
            // The gaps are not taken out of the cells, so the grid runs slightly past the given
            // size. With 2 columns of 600 the second starts at 601 and ends at 1201, one point
            // beyond the width of 1200.
            EXPECT_EQ(cells[k].frame, QRectF(column * (w + 1), row * (h + 1), w, h)) << k;
            // Documents fill the cells in order, and -1 marks a cell without one.
            EXPECT_EQ(cells[k].document, k < c.count ? k : -1);
            empty += cells[k].document < 0 ? 1 : 0;
        }
        EXPECT_EQ(empty, c.empty);
    }
    // No documents means no cells, even with -1 as the active index, and the mode none yields no
    // cells however many documents there are.
    EXPECT_TRUE(TiledDocumentsView::arrange(TileMode::grid, 0, size, -1).isEmpty());
    EXPECT_TRUE(TiledDocumentsView::arrange(TileMode::none, 3, size, 0).isEmpty());
}

// A pane takes 72 percent of each side, here 720 by 576, and each one is shifted by 28 from the
// last. In the 250 by 200 area that would be 180 by 144, so both minimums apply, and the second
// pane then ends at 208, below the bottom edge. Inactive panes stack by their index, while the
// active one gets 1000.
TEST(TiledArrangement, CascadePanesAreAtLeast220By180AndTheActiveOneLiesOnTop) {
    const QList<Placement> large = TiledDocumentsView::arrange(TileMode::cascade, 3, QSizeF(1000, 800), 0);
    ASSERT_EQ(large.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(large[k].frame, QRectF(28 * k, 28 * k, 720, 576));
    }
    EXPECT_EQ(large[0].stackOrder, 1000);
    EXPECT_EQ(large[1].stackOrder, 1);
    EXPECT_EQ(large[2].stackOrder, 2);
    const QList<Placement> small = TiledDocumentsView::arrange(TileMode::cascade, 2, QSizeF(250, 200), 1);
    EXPECT_EQ(small[1].frame, QRectF(28, 28, 220, 180));
    EXPECT_EQ(small[1].stackOrder, 1000);
}

// Here the gaps come out of the space before it is divided, unlike in the grid. For 302 points and
// 3 columns that is (302 - 2) / 3 = 100, so the third starts at 2 * 101 = 202. For 201 points and
// 2 rows each is 100 high and the second starts at 101.
TEST(TiledArrangement, RowsAndColumnsShareTheSpace) {
    const QList<Placement> columns = TiledDocumentsView::arrange(TileMode::vertical, 3, QSizeF(302, 100), 0);
    EXPECT_EQ(columns[2].frame, QRectF(202, 0, 100, 100));
    const QList<Placement> rows = TiledDocumentsView::arrange(TileMode::horizontal, 2, QSizeF(300, 201), 0);
    EXPECT_EQ(rows[1].frame, QRectF(0, 101, 300, 100));
}

class TiledDocumentsViewTest : public kestrin::testing::ChromeBarFixture {
  protected:
    // Created by makeView and not in the setup, so each test can open its documents and choose the
    // tile mode first.
    std::unique_ptr<TiledDocumentsView> view;
    // A stand-in canvas with a child, where the clicks of these tests land.
    static QWidget* fakeCanvas(DocumentSession&) {
        auto* canvas = new QWidget;
        auto* inner = new QWidget(canvas);
        inner->setObjectName("inner");
        // Larger than the whole 1000 by 800 view, so it covers its canvas in whatever pane size
        // the mode gives.
        inner->setGeometry(0, 0, 2000, 2000);
        return canvas;
    }

    void makeView() {
        view = std::make_unique<TiledDocumentsView>(*workspace, &fakeCanvas);
        view->resize(1000, 800);
        view->show();
        // A failed ASSERT leaves this helper but not the calling test, which goes on with its next
        // line.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override {
        // The view refers to the fixture's workspace, so it has to go before the base class tears
        // that down.
        view.reset();
        ChromeBarFixture::TearDown();
    }
};

TEST_F(TiledDocumentsViewTest, TheActivePaneIsOutlinedAndOnTopOfTheCascade) {
    DocumentSession& first = openPages(1);
    openPages(1);
    openPages(1);
    workspace->setTileMode(TileMode::cascade);
    makeView();
    const QList<TiledPane*> panes = view->panes();
    ASSERT_EQ(panes.size(), 3);
    EXPECT_EQ(panes[0]->geometry(), QRect(0, 0, 720, 576));
    EXPECT_EQ(panes[2]->geometry(), QRect(56, 56, 720, 576));
    EXPECT_EQ(panes[0]->header()->height(), 22);
    // The third is active: where all three overlap, it is the one under the pointer.
    EXPECT_TRUE(panes[2]->isActive());
    // The point (300, 300) lies in all three frames, which start at 0, 28 and 56. childAt returns
    // the deepest widget there, the inner one, hence the test for an ancestor and not for the pane
    // itself.
    EXPECT_TRUE(panes[2]->isAncestorOf(view->childAt(300, 300)));

    workspace->activate(first.id());
    EXPECT_TRUE(panes[0]->isActive());
    EXPECT_FALSE(panes[2]->isActive());
    EXPECT_TRUE(panes[0]->isAncestorOf(view->childAt(300, 300)));
    // The outline lets the mouse through.
    EXPECT_TRUE(panes[0]->outline()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(TiledDocumentsViewTest, APaneShowsTheDotOfUnsavedChanges) {
    DocumentSession& session = openPages(1);
    openPages(1);
    workspace->setTileMode(TileMode::grid);
    makeView();
    // The same pointer is used to the end: the pane has to update in place when the document
    // changes or is renamed.
    TiledPane* pane = view->panes()[0];
    EXPECT_EQ(pane->title(), "plan-1.pdf");
    EXPECT_FALSE(pane->showsDirtyDot());
    session.perform(ostrel::MarkupCommand::addMarkup(kestrin::testing::markupOn(ostrel::MarkupKind::rectangle, 0)));
    EXPECT_TRUE(pane->showsDirtyDot());
    session.setDisplayName("renamed.pdf");
    EXPECT_EQ(pane->title(), "renamed.pdf");
}

TEST_F(TiledDocumentsViewTest, AClickInAnInactivePaneActivatesItOnceTheClickIsHandled) {
    DocumentSession& first = openPages(1);
    openPages(1);
    workspace->setTileMode(TileMode::vertical);
    makeView();
    QWidget* inner = view->panes()[0]->canvas()->findChild<QWidget*>("inner");
    ASSERT_TRUE(inner);
    QTest::mousePress(inner, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(inner, Qt::LeftButton, {}, QPoint(40, 40));
    // The second document is still active, as activation waits for the event loop. Running it
    // within the release could rebuild the layout while its widgets are still handling the event.
    EXPECT_NE(workspace->activeID(), first.id());
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->activeID(), first.id());

    // The header activates too.
    QTest::mouseClick(view->panes()[1]->header(), Qt::LeftButton, {}, QPoint(20, 10));
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->activeID(), view->panes()[1]->id());
}

TEST_F(TiledDocumentsViewTest, PanesFollowTheDocuments) {
    openPages(1);
    openPages(1);
    workspace->setTileMode(TileMode::grid);
    makeView();
    TiledPane* kept = view->panes()[0];
    openPages(1);
    ASSERT_EQ(view->panes().size(), 3);
    // Comparing pointers shows that adding a document keeps the existing panes instead of building
    // them anew.
    EXPECT_EQ(view->panes()[0], kept);
    // Three documents make a grid of 2 by 2, so each cell is half of 1000 by 800.
    EXPECT_EQ(view->panes()[2]->geometry().size(), QSize(500, 400));
    ui.saveChoices = {};
    workspace->close(view->panes()[1]->id());
    EXPECT_EQ(view->panes().size(), 2);
}

// The panes of the active document's layout while tiled: real canvases, wired to the workspace.
class TiledPanesTest : public kestrin::testing::ChromeBarFixture {
  protected:
    std::unique_ptr<EditorSplit> split;
    // Timestamp for the mouse events made by hand, moved on with each of them.
    quint64 clock = 1000;

    // Needs an open document, since the split is built on the active one. The mode is set first,
    // so that the split already comes up tiled.
    void mount(ostrel::TileMode mode) {
        workspace->setTileMode(mode);
        split = std::make_unique<EditorSplit>(*workspace->active(), *workspace);
        split->resize(1440, 800);
        split->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(split.get()));
        ASSERT_TRUE(split->tiledView());
    }

    void TearDown() override {
        // The split refers to the workspace and its sessions, so it goes before the base class
        // tears them down.
        split.reset();
        ChromeBarFixture::TearDown();
    }

    // Finds the pane by document id, so tests do not depend on the order of panes. It returns null
    // if the document has none, and canvasOf passes that null on for the caller to assert.
    TiledPane* paneOf(const DocumentSession& session) const {
        for (TiledPane* pane : split->tiledView()->panes()) {
            if (pane->id() == session.id()) {
                return pane;
            }
        }
        return nullptr;
    }
    MarkupPDFView* canvasOf(const DocumentSession& session) const {
        TiledPane* pane = paneOf(session);
        return pane ? qobject_cast<MarkupPDFView*>(pane->canvas()) : nullptr;
    }

    // Sends one left-button event straight to the viewport, where a scroll area receives its mouse
    // input. The argument held is the button state after the event, so a press passes LeftButton
    // and a release NoButton. Delivery is synchronous, but work the handler defers still needs
    // processEvents.
    void mouse(MarkupPDFView* canvas, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        // Qt expects a move to name no button as its cause; a button kept down shows up in held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, canvas->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        // Steps of 10 ms give the gesture rising times that do not depend on how fast the test
        // runs.
        event.setTimestamp(clock += 10);
        QApplication::sendEvent(canvas->viewport(), &event);
    }
};

ostrel::Markup boxAt(double x, double y, int serial) {
    ostrel::Markup m = kestrin::testing::markupOn(ostrel::MarkupKind::rectangle, 0, serial);
    m.geometry = ostrel::MarkupGeometry::Rectangle{{x, y, 80, 40}};
    return m;
}

TEST_F(TiledPanesTest, EveryPaneHasALiveCanvasOfItsDocument) {
    DocumentSession& first = openPages(1);
    // Its page count differs from the others, so the check below would notice a canvas showing the
    // wrong document.
    DocumentSession& second = openPages(2);
    DocumentSession& third = openPages(1);
    mount(ostrel::TileMode::grid);
    QCoreApplication::processEvents();
    for (DocumentSession* session : {&first, &second, &third}) {
        MarkupPDFView* canvas = canvasOf(*session);
        ASSERT_TRUE(canvas);
        // The link is checked in both directions: the canvas knows its session, and the session
        // points back at this canvas.
        EXPECT_EQ(canvas->session(), session);
        EXPECT_EQ(session->pdfView(), canvas);
        EXPECT_EQ(canvas->pageCount(), session->pdfDocument().pageCount());
    }
    // The document opened last is the active one, and the split reports that document's canvas as
    // its own.
    EXPECT_EQ(split->canvas(), canvasOf(third));
    // Two rows of two under the 22-pixel headers; the fourth cell is empty.
    EXPECT_EQ(paneOf(second)->geometry().topLeft(), QPoint(split->tiledView()->width() / 2 + 1, 0));
    EXPECT_EQ(paneOf(third)->geometry().top(), split->tiledView()->height() / 2 + 1);
    // This position is relative to the pane, so it equals the height of the header above the
    // canvas.
    EXPECT_EQ(canvasOf(first)->geometry().top(), 22);

    // The grid setting reaches every canvas.
    workspace->setShowGrid(true);
    for (DocumentSession* session : {&first, &second, &third}) {
        EXPECT_TRUE(canvasOf(*session)->showsGrid());
    }
}

TEST_F(TiledPanesTest, AStatusFromAPanesMenuIsOneUndoStepOnThatDocument) {
    DocumentSession& first = openPages(1);
    openPages(1);
    const ostrel::Markup a = boxAt(100, 600, 1);
    // The first box spans x from 100 to 180 and this one starts at 250, so the menu point below
    // hits the first alone.
    const ostrel::Markup b = boxAt(250, 600, 2);
    kestrin::testing::addAll(first, {a, b});
    // With both selected, a menu opened on one of them has to act on both.
    first.setSelection({a.id, b.id});
    // Counted after the markups were added, so that the check sees only the step made by the menu.
    const qsizetype steps = first.history().undoStack.size();
    mount(ostrel::TileMode::vertical);
    MarkupPDFView* canvas = canvasOf(first);
    ASSERT_TRUE(canvas);

    // The menu point lies 10 points inside the corner of the 80 by 40 box and is converted from
    // page 0 to view coordinates.
    const ostrel::Rect2 box = a.bounds();
    std::unique_ptr<QMenu> menu =
        canvas->menuFor(canvas->convertToView(QPointF(box.x + 10, box.y + 10), 0), Qt::NoModifier);
    ASSERT_TRUE(menu);
    QAction* accepted = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Set Status") {
            for (QAction* status : action->menu()->actions()) {
                accepted = status->text() == "Accepted" ? status : accepted;
            }
        }
    }
    ASSERT_TRUE(accepted);
    accepted->trigger();
    // Two markups change but the history grows by one entry, so the single undo below must reset
    // both.
    EXPECT_EQ(first.history().undoStack.size(), steps + 1);
    EXPECT_EQ(first.undoActionName(), "Status");
    for (const ostrel::Markup& m : first.state().markups) {
        EXPECT_EQ(m.status, ostrel::MarkupStatus::accepted);
    }
    first.undo();
    for (const ostrel::Markup& m : first.state().markups) {
        EXPECT_EQ(m.status, ostrel::MarkupStatus::none);
    }
}

TEST_F(TiledPanesTest, ShowingThePropertiesFromAnInactivePaneActivatesIt) {
    DocumentSession& first = openPages(1);
    DocumentSession& second = openPages(1);
    const ostrel::Markup a = boxAt(100, 600, 1);
    kestrin::testing::addAll(first, {a});
    // Starts on another panel, so that the switch to the properties can be seen.
    workspace->setRightPanel(ostrel::SidePanel::measurements);
    mount(ostrel::TileMode::vertical);
    ASSERT_EQ(workspace->activeID(), second.id());
    MarkupPDFView* canvas = canvasOf(first);
    ASSERT_TRUE(canvas);

    const ostrel::Rect2 box = a.bounds();
    std::unique_ptr<QMenu> menu =
        canvas->menuFor(canvas->convertToView(QPointF(box.x + 10, box.y + 10), 0), Qt::NoModifier);
    ASSERT_TRUE(menu);
    // value(0) gives null for an empty menu, which the next assertion reports, where at(0) would
    // be out of range.
    QAction* properties = menu->actions().value(0);
    ASSERT_TRUE(properties);
    ASSERT_EQ(properties->text(), "Properties");
    properties->trigger();
    // The panel switches within the action itself, while the activation follows when events are
    // processed.
    EXPECT_EQ(workspace->rightPanel(), ostrel::SidePanel::properties);
    // Once the menu's event is over.
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->activeID(), first.id());
}

TEST_F(TiledPanesTest, APressOnAMarkupInAnInactivePaneActivatesItAtTheRelease) {
    DocumentSession& first = openPages(1);
    DocumentSession& second = openPages(1);
    const ostrel::Markup a = boxAt(100, 600, 1);
    kestrin::testing::addAll(first, {a});
    // With the pointer tool the press selects and drags the markup.
    workspace->selectTool(ostrel::EditorTool::pointer);
    // Already shown, so that the press resizes no canvas under the gesture.
    workspace->setRightPanel(ostrel::SidePanel::properties);
    mount(ostrel::TileMode::vertical);
    MarkupPDFView* canvas = canvasOf(first);
    ASSERT_TRUE(canvas);

    const ostrel::Rect2 box = a.bounds();
    const QPointF from = canvas->convertToView(QPointF(box.x + 10, box.y + 10), 0);
    // Activation rebuilds the layout, and this canvas goes with the old one.
    const double scale = canvas->scaleFactor();
    mouse(canvas, QEvent::MouseButtonPress, from, Qt::LeftButton);
    EXPECT_EQ(first.selection(), QSet<QUuid>({a.id}));
    // The gesture goes on in this pane: the document is not activated under it.
    QCoreApplication::processEvents();
    // Even with events processed the second document stays active, so activation waits for the
    // release and not merely for the next turn of the event loop.
    EXPECT_EQ(workspace->activeID(), second.id());
    mouse(canvas, QEvent::MouseMove, from + QPointF(30, 0), Qt::LeftButton);
    // Released where the move ended, so the release adds no distance of its own.
    mouse(canvas, QEvent::MouseButtonRelease, from + QPointF(30, 0), Qt::NoButton);
    EXPECT_EQ(workspace->activeID(), second.id());
    // The deferred activation runs here and replaces the layout, so canvas must not be used below
    // this line.
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->activeID(), first.id());
    // Moved by the pointer's distance, in page points.
    const std::optional<ostrel::Markup> moved = first.markup(a.id);
    ASSERT_TRUE(moved);
    // The drag is 30 pixels in the view, so the shift on the page depends on the zoom: at a scale
    // of 1.5 it would be 20 points.
    EXPECT_NEAR(moved->bounds().x, box.x + 30 / scale, 1e-6);
}

} // namespace

