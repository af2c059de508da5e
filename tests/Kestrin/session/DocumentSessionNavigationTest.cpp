/*
 * Checks how a DocumentSession follows the views and steers them. Views report scale and page
 * through applyViewState, or through noteViewState, which can put off publishing to the next turn
 * of the event loop. In the other direction the session queues commands, which takePendingCommands
 * hands over and removes. No real view answers those commands here, so the tests report the
 * arrival themselves before they go on. The remaining tests cover rotation, the thumbnail grid,
 * the scale and cursor texts and the bookmarks.
 */
#include <gtest/gtest.h>

#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"
#include "measure/MeasurementFormat.h"
#include "session/DocumentSession.h"
#include "session/SessionTestSupport.h"

#include "markup/MarkupSamples.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::ViewCommand;

namespace {

std::unique_ptr<DocumentSession> session(int pageCount) {
    return sessionOf(pagesWithAnnotations(pageCount));
}

// Runs the steps the session deferred to the next turn of the event loop.
void nextTurn() {
    QCoreApplication::processEvents();
}

ostrel::Markup rectangleAt(int page, ostrel::Rect2 rect) {
    ostrel::Markup m = ostrel::samples::sampleMarkup(ostrel::MarkupKind::rectangle, page);
    // Replaces the id of the sample, so that each call gives a markup of its own.
    m.id = QUuid::createUuid();
    m.geometry = ostrel::MarkupGeometry::Rectangle{rect};
    return m;
}

} // namespace

TEST(DocumentSessionNavigation, ZoomPercentRoundsHalvesAwayFromZero) {
    auto s = session(1);
    struct Case {
        double scale;
        int percent;
    };
    // 0.125 gives 12.5 percent and must become 13, where rounding to even would give 12. 1.004 has
    // to stay last: it leaves the 100 that the loop below expects to find unchanged.
    for (const Case& c : {Case{1.235, 124}, Case{0.125, 13}, Case{0.1, 10}, Case{8, 800}, Case{1.004, 100}}) {
        s->applyViewState(c.scale, false, 0);
        EXPECT_EQ(s->zoomPercent(), c.percent) << c.scale;
    }
    // Outside what any view reports: the percent is left alone rather than overflowed.
    for (double absurd : {1e300, -1e300, qInf(), qQNaN()}) {
        s->applyViewState(absurd, false, 0);
        EXPECT_EQ(s->zoomPercent(), 100) << absurd;
    }
}

TEST(DocumentSessionNavigation, ReportsInOneTurnPublishOnceWithTheLatestValues) {
    auto s = session(5);
    QSignalSpy page(s.get(), &DocumentSession::currentPageIndexChanged);
    QSignalSpy zoom(s.get(), &DocumentSession::zoomPercentChanged);
    QSignalSpy back(s.get(), &DocumentSession::canGoBackChanged);
    // Four reports, scales 1.1 to 1.4 on pages 1 to 4, with no turn of the event loop between
    // them. The last argument asks for deferred publishing.
    for (int i = 1; i <= 4; ++i) {
        s->noteViewState(1.0 + i / 10.0, false, i, true);
    }
    EXPECT_EQ(s->savedScale(), 1.4) << "the saved view is taken at once";
    EXPECT_FALSE(s->savedAutoScales());
    EXPECT_EQ(page.count(), 0) << "nothing is published before the views have finished updating";
    nextTurn();
    EXPECT_EQ(page.count(), 1);
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(s->currentPageIndex(), 4);
    EXPECT_EQ(s->zoomPercent(), 140);
    // The four reports arrive as one, and there is no earlier view to go back to yet.
    EXPECT_EQ(back.count(), 0) << "the first report only records";
    // A step queued once for each report would show up here as a further signal.
    nextTurn();
    EXPECT_EQ(page.count(), 1) << "one publish per turn, none left over";

    s->noteViewState(1.4, false, 4, true);
    nextTurn();
    EXPECT_EQ(page.count(), 1) << "published values are assigned only when they change";
    EXPECT_EQ(zoom.count(), 1);

    // The move from page 4 to page 2 is the second recorded view, so now there is one to go back
    // to.
    s->noteViewState(2.0, true, 2, false);
    EXPECT_EQ(s->currentPageIndex(), 2) << "an undeferred report applies at once";
    EXPECT_TRUE(s->canGoBack());
}

TEST(DocumentSessionNavigation, AttachesInOneTurnAdvanceTheViewGenerationOnce) {
    auto s = session(1);
    FakeView a;
    FakeView b;
    QSignalSpy generation(s.get(), &DocumentSession::viewGenerationChanged);
    s->attachPDFView(&a);
    s->attachPDFView(&b);
    s->attachPDFView(&a);
    // The attached view counts only once the turn is over. Of a, b, a the last one wins, and the
    // three calls make one change.
    EXPECT_EQ(s->viewGeneration(), 0);
    nextTurn();
    EXPECT_EQ(s->viewGeneration(), 1);
    EXPECT_EQ(generation.count(), 1);
    EXPECT_EQ(s->pdfView(), &a);

    s->attachPDFView(&a);
    nextTurn();
    EXPECT_EQ(s->viewGeneration(), 1) << "the same view again changes nothing";
    s->attachPDFView(nullptr);
    nextTurn();
    EXPECT_EQ(s->viewGeneration(), 2) << "losing the view is a change too";
    EXPECT_EQ(s->pdfView(), nullptr);
}

TEST(DocumentSessionNavigation, ASessionClosedBeforeItsDeferredStepsIsNotTouched) {
    auto s = session(3);
    FakeView view;
    // This call and the next each leave a step waiting, and the session is gone before either can
    // run.
    s->attachPDFView(&view);
    s->noteViewState(2, false, 2, true);
    s.reset();
    nextTurn();  // under the sanitizers this would report a use after free
    SUCCEED();
}

TEST(DocumentSessionNavigation, BackAndForwardRequestTheRecordedViews) {
    auto s = session(10);
    QSignalSpy ticks(s.get(), &DocumentSession::commandTickChanged);
    // Leaves pages 0 and 1 to go back to, with page 2 as the current view.
    for (int page : {0, 1, 2}) {
        s->applyViewState(1, false, page);
    }
    s->goBackView();
    EXPECT_EQ(s->takePendingCommands(), (QList<ViewCommand>{ViewCommand::Restore{1, 1, false}}));
    EXPECT_TRUE(s->canGoForward());
    // Going back only requests a jump. This report stands for the view arriving there, and since
    // it matches the request it does not count as a new view and keeps forward filled.
    s->applyViewState(1, false, 1);
    s->goBackView();
    s->applyViewState(1, false, 0);
    EXPECT_FALSE(s->canGoBack());
    s->goForwardView();
    // The second back request was not taken earlier, so it comes out here together with the
    // forward one, in the order they were made.
    EXPECT_EQ(s->takePendingCommands(),
              (QList<ViewCommand>{ViewCommand::Restore{0, 1, false}, ViewCommand::Restore{1, 1, false}}))
        << "back, back, forward: the view the first back jump reached";
    s->applyViewState(1, false, 1);
    s->applyViewState(1.5, true, 7);
    EXPECT_FALSE(s->canGoForward()) << "a new view empties forward";
    // Two jumps back and one forward; view reports do not advance the tick.
    EXPECT_EQ(ticks.count(), 3);

    s->goForwardView();
    EXPECT_TRUE(s->takePendingCommands().isEmpty()) << "nothing to go forward to: no request";
}

TEST(DocumentSessionNavigation, StepsStayWithinTheDocumentAndAreAlwaysRequested) {
    auto s = session(4);
    struct Case {
        int current;
        int by;
        int page;
    };
    // 2 + INT_MAX does not fit an int, so the target must be clamped without a plain int addition.
    // A step that leads nowhere, such as -1 on page 0, still sends a request.
    for (const Case& c : {Case{0, -1, 0}, Case{3, 5, 3}, Case{1, 1, 2}, Case{2, INT_MIN, 0}, Case{2, INT_MAX, 3}}) {
        s->applyViewState(1, false, c.current);
        s->stepPage(c.by);
        EXPECT_EQ(s->takePendingCommands(), QList<ViewCommand>{ViewCommand::GoToPage{c.page}}) << c.current << c.by;
    }
    // Without pages there is no last page to clamp to; the request names page 0, not -1.
    auto empty = session(0);
    empty->stepPage(3);
    EXPECT_EQ(empty->takePendingCommands(), QList<ViewCommand>{ViewCommand::GoToPage{0}});
}

TEST(DocumentSessionNavigation, CommandsForPagesThatDoNotExistAreStillQueued) {
    auto s = session(2);
    // request passes the page on unchecked, while stepPage clamps it and a thumbnail click outside
    // the document is ignored.
    s->request(ViewCommand::GoToPage{99});
    s->request(ViewCommand::ZoomIn{});
    EXPECT_EQ(s->commandTick(), 2);
    EXPECT_EQ(s->takePendingCommands(), (QList<ViewCommand>{ViewCommand::GoToPage{99}, ViewCommand::ZoomIn{}}));
    EXPECT_TRUE(s->takePendingCommands().isEmpty());
}

TEST(DocumentSessionNavigation, AThumbnailClickDoesNotScrollTheGridButTheNextPageChangeDoes) {
    auto s = session(12);
    FakeView view;
    s->attachPDFView(&view);
    // Ten items for twelve pages, so that pages 10 and 11 have nothing to scroll to.
    auto* grid = new FakeGrid(10);  // the session owns it
    s->setThumbnailGrid(grid);
    s->applyViewState(1, false, 0);

    s->goToPageFromThumbnail(5);
    // The click makes the page current at once, before the view has reported it.
    EXPECT_EQ(s->currentPageIndex(), 5);
    EXPECT_EQ(s->takePendingCommands(), QList<ViewCommand>{ViewCommand::GoToPage{5}});
    EXPECT_EQ(view.pagesShown, std::vector<int>{5});
    EXPECT_EQ(grid->currentPages, std::vector<int>{5});
    s->applyViewState(1, false, 5);  // the view reports the page it went to
    EXPECT_TRUE(grid->scrolls.empty());

    s->applyViewState(1, false, 6);
    EXPECT_EQ(grid->scrolls, std::vector<int>{6});
    EXPECT_EQ(grid->currentPages, (std::vector<int>{5, 6}));

    s->applyViewState(1, false, 11);  // beyond the grid's items
    EXPECT_EQ(grid->scrolls, std::vector<int>{6});

    // The click on page 5 ends with the next report, whatever page it shows.
    s->goToPageFromThumbnail(3);
    s->takePendingCommands();
    // The view reports 4 although 3 was clicked. That report still uses up the click, so the grid
    // first scrolls again for page 7.
    s->applyViewState(1, false, 4);
    EXPECT_EQ(grid->scrolls, std::vector<int>{6});
    s->applyViewState(1, false, 7);
    EXPECT_EQ(grid->scrolls, (std::vector<int>{6, 7}));

    // The nearest indexes on either side of the valid range, 0 to 11.
    for (int outside : {-1, 12}) {
        s->goToPageFromThumbnail(outside);
        EXPECT_TRUE(s->takePendingCommands().isEmpty());
        EXPECT_EQ(s->currentPageIndex(), 7);
    }
}

TEST(DocumentSessionNavigation, RotationTurnsThePageAndIsSavedWithoutAnUndoStep) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rotated.pdf"));
    auto s = session(3);
    FakeView view;
    s->attachPDFView(&view);
    const ostrel::Markup m = rectangleAt(0, {100, 200, 50, 20});
    s->perform(ostrel::MarkupCommand::addMarkup(m));
    s->setDirty(false);
    const ostrel::History history = s->history();

    // Four turns come back to 0 rather than reaching 360. The fifth, after the loop, leaves 90, so
    // the saved file has a rotation to show.
    for (int expected : {90, 180, 270, 0}) {
        s->rotatePageClockwise();
        EXPECT_EQ(s->pdfDocument().page(0)->rotation(), expected);
    }
    s->rotatePageClockwise();
    EXPECT_EQ(view.relayouts, 5);
    EXPECT_TRUE(s->isDirty());
    EXPECT_EQ(s->history(), history);
    EXPECT_EQ(s->pdfDocument().page(1)->rotation(), 0) << "only the current page turns";

    // Has to come before save: the session opened on the file below expects to find the markup in
    // it.
    s->prepareForSave();
    ASSERT_TRUE(s->pdfDocument().save(path));
    std::optional<PdfDocument> reopened = PdfDocument::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->page(0)->rotation(), 90);
    DocumentSession again(*reopened, path, QStringLiteral("rotated.pdf"));
    ASSERT_EQ(again.state().markups.size(), 1);
    EXPECT_EQ(again.state().markups.front().geometry, m.geometry) << "markups keep their user-space coordinates";
}

TEST(DocumentSessionNavigation, RotatingWithoutACurrentPageDoesNothing) {
    auto s = session(2);
    // Page 5 of a two-page document: there is no current page, and the turn must not fall on the
    // last one instead.
    s->applyViewState(1, false, 5);
    s->rotatePageClockwise();
    EXPECT_FALSE(s->isDirty());
    EXPECT_EQ(s->pdfDocument().page(1)->rotation(), 0);
}

TEST(DocumentSessionNavigation, RevealRequestsTheMarkupsBoundsGrownBy24) {
    auto s = session(3);
    const ostrel::Markup m = rectangleAt(2, {100, 100, 50, 20});
    s->perform(ostrel::MarkupCommand::addMarkup(m));
    // Starts from an empty selection, so the check below shows that reveal adds nothing to it.
    s->setSelection({});
    s->reveal(m.id);
    // 24 points on each side: the origin moves from 100 to 76, the width grows from 50 to 98 and
    // the height from 20 to 68.
    EXPECT_EQ(s->takePendingCommands(), QList<ViewCommand>{(ViewCommand::Reveal{2, {76, 76, 98, 68}})});
    EXPECT_TRUE(s->selection().isEmpty()) << "revealing does not select";
    s->reveal(QUuid::createUuid());
    EXPECT_TRUE(s->takePendingCommands().isEmpty());
}

TEST(DocumentSessionNavigation, ScaleLabelAndCursorReadoutFollowThePage) {
    auto s = session(2);
    // 72 points make one foot, so the cursor at (144, 72) is 2 feet across and 1 foot up. Only
    // page 1 gets this scale.
    ostrel::PageScale scale = *ostrel::PageScale::calibrated(72, 1, ostrel::LinearUnit::foot);
    scale.label = QStringLiteral("1\" = 1'-0\"");
    s->perform(ostrel::MarkupCommand::setScale(1, scale));
    QSignalSpy label(s.get(), &DocumentSession::scaleLabelChanged);
    QSignalSpy cursor(s.get(), &DocumentSession::cursorTextChanged);

    EXPECT_EQ(s->scaleLabel(), QStringLiteral("No scale"));
    s->applyViewState(1, false, 1);
    EXPECT_EQ(s->scaleLabel(), scale.label);
    s->applyViewState(1.5, false, 1);
    // Signalled once, on the page change; zooming on the same page leaves the label alone.
    EXPECT_EQ(label.count(), 1);

    s->updateCursor(1, ostrel::Vec2{144, 72});
    EXPECT_EQ(s->cursorText(), ostrel::MeasurementFormat::coordinateReadout({144, 72}, scale));
    s->updateCursor(1, ostrel::Vec2{144, 72});
    // The same point on page 0, which has no scale, is read out in plain points.
    s->updateCursor(0, ostrel::Vec2{144, 72});
    EXPECT_EQ(s->cursorText(), QStringLiteral("X: 144.0 pt    Y: 72.0 pt"));
    s->updateCursor(std::nullopt, std::nullopt);
    EXPECT_EQ(s->cursorText(), QString::fromUtf8("X: —    Y: —"));
    // Four updates but three signals, because the repeated position gives the same text.
    EXPECT_EQ(cursor.count(), 3);
}

TEST(DocumentSessionNavigation, BookmarksComeFromTheDocumentsOutline) {
    auto plain = session(1);
    EXPECT_TRUE(plain->bookmarks().empty());

    // Objects are numbered from 1 in the order listed, so 4 0 R is the second page, index 1, and
    // XYZ 10 20 gives the point expected below.
    auto s = sessionOf(pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Outlines /First 6 0 R /Last 6 0 R /Count 1 >>",
        "<< /Title (Sheet 2) /Parent 5 0 R /Dest [4 0 R /XYZ 10 20 0] >>",
    }));
    const std::vector<BookmarkItem> items = s->bookmarks();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (BookmarkItem{QStringLiteral("0"), QStringLiteral("Sheet 2"), 1, ostrel::Vec2{10, 20}, {}}));
}
