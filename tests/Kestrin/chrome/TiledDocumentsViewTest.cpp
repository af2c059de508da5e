// The tiled view of all documents: its arrangements and its panes.

#include "ChromeBarFixture.h"

#include "chrome/TiledDocumentsView.h"
#include "editing/MarkupCommand.h"

using namespace kestrin;
using ostrel::TileMode;
using Placement = kestrin::TiledDocumentsView::Placement;

namespace {

TEST(TiledArrangement, GridsHaveCeilSqrtColumnsOfWholeCellsWithEmptyCellsAfterTheLast) {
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
            const int row = k / c.columns;
            const int column = k % c.columns;
            // Cells are W/c × H/r; the 1-point gaps come on top.
            const double w = size.width() / c.columns;
            const double h = size.height() / c.rows;
            EXPECT_EQ(cells[k].frame, QRectF(column * (w + 1), row * (h + 1), w, h)) << k;
            EXPECT_EQ(cells[k].document, k < c.count ? k : -1);
            empty += cells[k].document < 0 ? 1 : 0;
        }
        EXPECT_EQ(empty, c.empty);
    }
    EXPECT_TRUE(TiledDocumentsView::arrange(TileMode::grid, 0, size, -1).isEmpty());
    EXPECT_TRUE(TiledDocumentsView::arrange(TileMode::none, 3, size, 0).isEmpty());
}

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

TEST(TiledArrangement, RowsAndColumnsShareTheSpace) {
    const QList<Placement> columns = TiledDocumentsView::arrange(TileMode::vertical, 3, QSizeF(302, 100), 0);
    EXPECT_EQ(columns[2].frame, QRectF(202, 0, 100, 100));
    const QList<Placement> rows = TiledDocumentsView::arrange(TileMode::horizontal, 2, QSizeF(300, 201), 0);
    EXPECT_EQ(rows[1].frame, QRectF(0, 101, 300, 100));
}

class TiledDocumentsViewTest : public kestrin::testing::ChromeBarFixture {
  protected:
    std::unique_ptr<TiledDocumentsView> view;
    // A stand-in canvas with a child, where the clicks of these tests land.
    static QWidget* fakeCanvas(DocumentSession&) {
        auto* canvas = new QWidget;
        auto* inner = new QWidget(canvas);
        inner->setObjectName("inner");
        inner->setGeometry(0, 0, 2000, 2000);
        return canvas;
    }

    void makeView() {
        view = std::make_unique<TiledDocumentsView>(*workspace, &fakeCanvas);
        view->resize(1000, 800);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override {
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
    EXPECT_EQ(view->panes()[0], kept);
    EXPECT_EQ(view->panes()[2]->geometry().size(), QSize(500, 400));
    ui.saveChoices = {};
    workspace->close(view->panes()[1]->id());
    EXPECT_EQ(view->panes().size(), 2);
}

} // namespace
