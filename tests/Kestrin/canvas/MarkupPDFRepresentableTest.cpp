/*
 * Checks the two hosts that keep a PDF view in step with a DocumentSession: the editing canvas,
 * and a follower that mirrors what the session records of it. Commands and layout changes go from
 * the session to the canvas within the call, while the canvas's own page and zoom go back only
 * once the event loop turns. Tests therefore set the saved zoom before make(), so that the new
 * canvas opens with it, and call settle() before reading what was published.
 */
#include "canvas/FollowerPDFRepresentable.h"
#include "canvas/MarkupPDFRepresentable.h"
#include "canvas/MarkupPDFView.h"
#include "session/DocumentSession.h"
#include "../session/SessionTestSupport.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace kestrin;
using ostrel::ViewCommand;

namespace {

// A host with its canvas in a window of fixed size, over a three-page session.
struct HostRig {
    std::unique_ptr<DocumentSession> session = kestrin::testing::sessionOf(kestrin::testing::pagesWithAnnotations(3));
    QWidget window;
    std::unique_ptr<MarkupPDFRepresentable> host;
    // Null until make() has run.
    MarkupPDFView* canvas = nullptr;

    // Waits until the window is exposed, so that tests look at scale and page on a canvas that is
    // on screen.
    void make() {
        window.resize(600, 500);
        host = std::make_unique<MarkupPDFRepresentable>(*session);
        canvas = host->makeView(&window);
        canvas->resize(600, 500);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The deferred publish of what the canvas showed.
    static void settle() {
        // Handling one event may post another, so a single round could stop short; later rounds
        // deliver what earlier ones posted.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

TEST(MarkupPDFRepresentable, ANewCanvasShowsTheSavedFixedZoomAndFitsOtherwise) {
    struct Case {
        const char* name;
        std::optional<double> savedScale;
        bool savedAutoScales;
        // False only when a scale was saved and fitting was off; a missing scale or a saved fit
        // both open fitted.
        bool fits;
    };
    const Case cases[] = {
        {"fixed 150 %", 1.5, false, false},
        {"nothing saved", std::nullopt, true, true},
        {"nothing saved, auto off", std::nullopt, false, true},
        // A tab that fitted the window comes back fitted, whatever zoom that gave then.
        {"fitted at 80 %", 0.8, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostRig rig;
        rig.session->setSavedScale(c.savedScale);
        rig.session->setSavedAutoScales(c.savedAutoScales);
        rig.make();
        EXPECT_EQ(rig.canvas->autoScales(), c.fits);
        if (c.fits) {
            // The fitting scale depends on the window, so it is compared with the canvas's own
            // figure and not with a constant.
            EXPECT_DOUBLE_EQ(rig.canvas->scaleFactor(), rig.canvas->scaleFactorForSizeToFit());
        } else {
            EXPECT_DOUBLE_EQ(rig.canvas->scaleFactor(), *c.savedScale);
        }
        HostRig::settle();
        // The record keeps what was shown, so the next canvas shows it again.
        EXPECT_EQ(rig.session->savedAutoScales(), c.fits);
        // The session holds whole percents: 1.5 becomes 150, and a fitted scale is rounded.
        EXPECT_EQ(rig.session->zoomPercent(), int(std::lround(rig.canvas->scaleFactor() * 100)));
    }
}

TEST(MarkupPDFRepresentable, ANewCanvasOpensOnTheSessionsPageAndAttachesToIt) {
    HostRig rig;
    rig.session->setSavedScale(1.0);
    rig.session->setSavedAutoScales(false);
    // No canvas exists yet to carry this out. The one made later must open on index 2, the third
    // page.
    rig.session->request(ViewCommand::GoToPage{2});
    HostRig::settle();
    rig.make();
    EXPECT_EQ(rig.canvas->currentPage(), 2);
    EXPECT_EQ(rig.session->pdfView(), rig.canvas);
    EXPECT_EQ(rig.canvas->session(), rig.session.get());
    // A command still queued here would run again with a later update.
    EXPECT_TRUE(rig.session->takePendingCommands().isEmpty());
}

TEST(MarkupPDFRepresentable, QueuedCommandsRunInOrderInOneUpdateAndLeaveTheQueueEmpty) {
    HostRig rig;
    rig.session->setSavedScale(1.0);
    rig.session->setSavedAutoScales(false);
    rig.make();
    {
        // Both arrive before the host hears of them.
        const QSignalBlocker quiet(rig.session.get());
        rig.session->request(ViewCommand::ZoomIn{});
        rig.session->request(ViewCommand::ZoomIn{});
    }
    // Nothing has moved: signals sent while blocked are dropped, not delayed, so the requests wait
    // in the queue until update() is called by hand.
    EXPECT_DOUBLE_EQ(rig.canvas->scaleFactor(), 1.0);
    rig.host->update();
    // Each step multiplies by 1.25, so two give 1.5625; a lost command would leave 1.25.
    EXPECT_DOUBLE_EQ(rig.canvas->scaleFactor(), 1.25 * 1.25);
    EXPECT_TRUE(rig.session->takePendingCommands().isEmpty());

    // A command raised by the session reaches the canvas through the tick at once.
    rig.session->request(ViewCommand::SetZoom{3.0});
    EXPECT_DOUBLE_EQ(rig.canvas->scaleFactor(), 3.0);
    // The way back to the session is deferred, so its record of 300 percent is read only after the
    // loop has turned.
    HostRig::settle();
    EXPECT_EQ(rig.session->zoomPercent(), 300);
    EXPECT_EQ(rig.session->savedScale(), 3.0);
    EXPECT_FALSE(rig.session->savedAutoScales());
}

TEST(MarkupPDFRepresentable, ManyPageAndScaleChangesInOneTurnPublishOnceWithTheLastState) {
    HostRig rig;
    rig.session->setSavedScale(1.0);
    rig.session->setSavedAutoScales(false);
    rig.make();
    // Lets the publish caused by opening the canvas pass before the spies start to count.
    HostRig::settle();
    QSignalSpy zooms(rig.session.get(), &DocumentSession::zoomPercentChanged);
    QSignalSpy pages(rig.session.get(), &DocumentSession::currentPageIndexChanged);
    // The canvas's own changes, as scrolling and zoom keys make them.
    rig.canvas->setScaleFactor(1.1);
    rig.canvas->goToPage(1);
    rig.canvas->setScaleFactor(1.7);
    rig.canvas->goToPage(2);
    rig.canvas->setScaleFactor(1.3);
    // Five changes so far and no signal, because publishing waits for the event loop.
    EXPECT_EQ(zooms.count(), 0);
    EXPECT_EQ(pages.count(), 0);
    HostRig::settle();
    EXPECT_EQ(zooms.count(), 1);
    EXPECT_EQ(pages.count(), 1);
    // Of 1.1, 1.7 and 1.3 only the last is seen, as 130 percent; page 1 is likewise passed over
    // for page 2.
    EXPECT_EQ(rig.session->zoomPercent(), 130);
    EXPECT_EQ(rig.session->currentPageIndex(), rig.canvas->currentPage());
    EXPECT_EQ(rig.session->currentPageIndex(), 2);
}

TEST(MarkupPDFRepresentable, OnlyALayoutChangeLaysThePagesOutAgain) {
    HostRig rig;
    rig.session->setSavedScale(1.0);
    rig.session->setSavedAutoScales(false);
    rig.make();
    // Somewhere inside page 1: laying out again would put the page's top back at the top.
    QScrollBar* bar = rig.canvas->verticalScrollBar();
    bar->setValue(bar->value() + 900);
    // Read back, since a scroll bar clamps what it is given to its range.
    const int scrolled = bar->value();
    rig.host->update();
    rig.session->setPageLayout(ostrel::PageLayoutMode::continuous);
    // Neither the plain update nor setting the continuous layout may move the reader's place.
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_EQ(rig.canvas->displayMode(), PdfView::DisplayMode::continuous);

    rig.session->setPageLayout(ostrel::PageLayoutMode::twoUp);
    EXPECT_EQ(rig.canvas->displayMode(), PdfView::DisplayMode::twoUp);
    // The moved scroll position shows that this change did lay the pages out again.
    EXPECT_NE(bar->value(), scrolled);
    rig.session->setPageLayout(ostrel::PageLayoutMode::single);
    EXPECT_EQ(rig.canvas->displayMode(), PdfView::DisplayMode::single);
}

TEST(MarkupPDFRepresentable, RepeatedUpdatesObserveTheCanvasOnce) {
    HostRig rig;
    rig.make();
    rig.host->update();
    rig.host->setShowsGrid(true);
    rig.host->update();
    EXPECT_EQ(rig.host->coordinator().observed(), rig.canvas);
    // Still two after several updates; connecting anew each time would report one canvas change
    // several times over.
    EXPECT_EQ(rig.host->coordinator().observationCount(), 2);
    EXPECT_TRUE(rig.canvas->showsGrid());
}

TEST(MarkupPDFRepresentable, TheCanvasGetsTheFunctionsItWasHanded) {
    HostRig rig;
    rig.make();
    std::vector<ostrel::EditorTool> changes;
    int properties = 0;
    MarkupPDFRepresentable::Functions f;
    f.toolContextProvider = [] {
        ostrel::ToolContext c;
        c.tool = ostrel::EditorTool::rectangle;
        return c;
    };
    f.onToolChange = [&](ostrel::EditorTool t) { changes.push_back(t); };
    f.onShowProperties = [&] { ++properties; };
    // The canvas already exists, so the host has to pass the functions on to it, not just keep
    // them for the next one.
    rig.host->setFunctions(f);
    EXPECT_EQ(rig.canvas->providedToolContext().tool, ostrel::EditorTool::rectangle);
    // A tool that is not pointer or select shows its cursor over the whole canvas at once.
    EXPECT_EQ(rig.canvas->viewport()->cursor().shape(), Qt::CrossCursor);
    rig.canvas->setFocus();
    QTest::keyClick(rig.canvas, Qt::Key_Escape);
    // Escape only asks for the pointer through the callback; the provider above goes on answering
    // rectangle.
    EXPECT_EQ(changes, std::vector<ostrel::EditorTool>{ostrel::EditorTool::pointer});
    rig.canvas->propertiesMenu();
    EXPECT_EQ(properties, 1);
}

TEST(MarkupPDFRepresentable, AClosedSessionIsNoLongerFed) {
    HostRig rig;
    rig.make();
    // The host was built on a reference to this session. Neither the update nor a publish still
    // waiting may touch it afterwards, and the canvas must have let go of its pointer.
    rig.session.reset();
    rig.host->update();
    HostRig::settle();
    EXPECT_EQ(rig.canvas->session(), nullptr);
}

// ---- follower ----

TEST(FollowerPDFRepresentable, FollowsThePageAlwaysAndTheZoomOnlyOfAFixedCanvasBeyondTheTolerance) {
    struct Case {
        const char* name;
        bool sync;
        double followerScale;
        std::optional<double> mainScale;  // none: the main pane fits
        double expected;
        int expectedPage;
    };
    // A zoom near enough is left alone: 2.005 is 0.005 off and stays, 1.99 is 0.01 off and is
    // pulled to 2.0.
    const Case cases[] = {
        {"fixed 2.0 takes 1.5 along", true, 1.5, 2.0, 2.0, 2},
        {"2.005 is close enough", true, 2.005, 2.0, 2.005, 2},
        {"1.99 is not", true, 1.99, 2.0, 2.0, 2},
        {"a fitting main pane keeps the zoom", true, 1.5, std::nullopt, 1.5, 2},
        {"sync off follows nothing", false, 1.5, 2.0, 1.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DocumentSession> session = kestrin::testing::sessionOf(kestrin::testing::pagesWithAnnotations(3));
        FollowerPDFRepresentable follower(*session);
        PdfView* view = follower.makeView();
        // The view is made without a parent, so the test owns it; declared after the follower, it
        // is destroyed first.
        const std::unique_ptr<PdfView> owned(view);
        view->resize(500, 400);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        EXPECT_TRUE(view->autoScales());
        EXPECT_EQ(view->backgroundColor(), QColor::fromRgbF(0.42f, 0.45f, 0.49f, 1.0f));
        // A new follower fits its window; fixing the scale lets the case's value stand until the
        // session speaks.
        view->setAutoScales(false);
        view->setScaleFactor(c.followerScale);
        follower.setSync(c.sync);
        // The main pane records its view and the session publishes it.
        session->noteViewState(c.mainScale.value_or(0.9), !c.mainScale, 2, false);
        // Follows within the call, with no turn of the event loop. A fitting main pane reports
        // 0.9, yet the follower keeps 1.5 and only takes the page.
        EXPECT_DOUBLE_EQ(view->scaleFactor(), c.expected);
        EXPECT_EQ(view->currentPage(), c.expectedPage);
    }
}

TEST(FollowerPDFRepresentable, TurningSyncOnCatchesUpAndTheLayoutIsMirrored) {
    std::unique_ptr<DocumentSession> session = kestrin::testing::sessionOf(kestrin::testing::pagesWithAnnotations(3));
    FollowerPDFRepresentable follower(*session);
    PdfView* view = follower.makeView();
    const std::unique_ptr<PdfView> owned(view);
    view->resize(500, 400);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    session->noteViewState(2.0, false, 1, false);
    // Sync has not been turned on, so the recorded page 1 is not followed.
    EXPECT_EQ(view->currentPage(), 0);
    follower.setSync(true);
    // Nothing new was published in between: turning sync on reads the page and zoom the session
    // already holds.
    EXPECT_EQ(view->currentPage(), 1);
    EXPECT_DOUBLE_EQ(view->scaleFactor(), 2.0);
    session->setPageLayout(ostrel::PageLayoutMode::twoUp);
    EXPECT_EQ(view->displayMode(), PdfView::DisplayMode::twoUp);
}

} // namespace
