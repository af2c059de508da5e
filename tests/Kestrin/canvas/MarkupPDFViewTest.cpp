/*
 * Drives a real, shown view through its commands and through an attached session, and checks zoom,
 * page, scroll position and painted pixels. The command tests build a fresh canvas with a
 * four-page document, apply a command and read the view's state back, so no state passes from one
 * case to the next. The session tests replace that document with the session's own, attach view
 * and session to each other, and then wait for complete frames before grabbing the viewport. They
 * also compare the document's count of page recordings before and after an edit or a sync, which
 * shows whether page content was recorded anew.
 */
#include <gtest/gtest.h>

#include "CanvasTestFiles.h"

#include "canvas/MarkupPDFView.h"
#include "editing/MarkupCommand.h"
#include "markup/MarkupSamples.h"
#include "pdf/PdfPage.h"
#include "session/DocumentSession.h"
#include "session/SessionTestSupport.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrin;
using canvastest::PageSpec;
using ostrel::Rect2;
using ostrel::Vec2;
using C = ostrel::ViewCommand;

namespace {

// Letter, Letter sideways, a small page turned 90 (400 x 300 as shown), Letter.
PdfDocument mixedDocument() {
    std::optional<PdfDocument> doc = PdfDocument::openData(canvastest::pagesPdf(
        {PageSpec{}, canvastest::pageOf(QRectF(0, 0, 792, 612)), canvastest::pageOf(QRectF(0, 0, 300, 400), {}, 90),
         PageSpec{}}));
    EXPECT_TRUE(doc);
    return *doc;
}

// A view that is on screen, configured and loaded by the time the constructor returns. The tests
// do their arithmetic on the viewport size passed in, so nothing may take pixels from it.
struct Canvas {
    MarkupPDFView view;
    explicit Canvas(QSize viewport) {
        // With scroll bars and frame gone the viewport is exactly the size asked for; otherwise
        // expected scales such as (600 - 28) / 612 would be off. The hidden bars still hold the
        // scroll position, which tests read through their values.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(viewport);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // The defaults go in before the document, so the document is first laid out with
        // auto-scaling and the zoom limits already set.
        view.configureNewDocument();
        view.setDocument(mixedDocument());
    }
};

// Negative, so it can't be mistaken for a real scale, which is at least 0.1. Rows are matched
// against it with ==, so use the constant itself and not a computed value.
constexpr double kFit = -1;  // expected: the fit of the page the view ends on

} // namespace

TEST(MarkupPDFViewCommands, ConfigureNewDocumentGivesTheCanvasDefaults) {
    Canvas canvas(QSize(600, 500));
    EXPECT_EQ(canvas.view.displayMode(), PdfView::DisplayMode::continuous);
    EXPECT_EQ(canvas.view.minScaleFactor(), 0.1);
    EXPECT_EQ(canvas.view.maxScaleFactor(), 8.0);
    EXPECT_TRUE(canvas.view.autoScales());
    EXPECT_EQ(canvas.view.backgroundColor(), QColor::fromRgbF(0.42f, 0.45f, 0.49f));
    EXPECT_DOUBLE_EQ(canvas.view.scaleFactor(), canvas.view.scaleFactorForSizeToFit());
}

TEST(MarkupPDFViewCommands, EachCommandSetsZoomAutoScaleAndPageAsTheTableSays) {
    struct Case {
        const char* name;
        QSize viewport;
        // The start state is set up differently for the two kinds of value, see the branch in the
        // loop below.
        double startScale;  // auto-scaling off at this scale; kFit: auto-scaling on
        int startPage;
        C command;
        // -2 is a second marker: the scale before the command divided by 1.25, for a row that
        // starts from a fitted scale not written in the table.
        double scale;  // kFit: the fit of the page it ends on
        bool autoScales;
        int page;
    };
    // One zoom step is a factor of 1.25: 2 becomes 2.5, while 7 would become 8.75 and stops at 8.
    // ZoomTo leaves 24 pixels on each side: (600 - 48) / 276 = 2 and (500 - 48) / 113 = 4, and the
    // smaller wins. FitWidth uses the width as shown, so the turned page gives 572 / 400 = 1.43.
    // In views 28 and 29 wide the expected scale is 1, not the lower limit 0.1.
    const Case cases[] = {
        {"zoomIn clamps", {600, 500}, 7, 0, C::ZoomIn{}, 8, false, 0},
        {"zoomIn steps", {600, 500}, 2, 0, C::ZoomIn{}, 2.5, false, 0},
        // At 0.1 the whole document fits; page 1 lies nearest the centre.
        {"zoomOut clamps", {600, 500}, 0.11, 0, C::ZoomOut{}, 0.1, false, 1},
        {"zoomOut turns auto off", {600, 500}, kFit, 0, C::ZoomOut{}, -2, false, 0},
        {"setZoom above", {600, 500}, 1, 0, C::SetZoom{20}, 8, false, 0},
        {"setZoom below", {600, 500}, 1, 0, C::SetZoom{0.01}, 0.1, false, 1},
        {"actualSize", {600, 500}, kFit, 0, C::ActualSize{}, 1, false, 0},
        {"fitPage", {600, 500}, 3, 0, C::FitPage{}, kFit, true, 0},
        {"zoomTo a zero rectangle", {600, 500}, 1, 0, C::ZoomTo{1, Rect2{100, 100, 0, 0}}, 8, false, 1},
        {"zoomTo insets 24", {600, 500}, 1, 0, C::ZoomTo{3, Rect2{0, 0, 276, 113}}, 2, false, 3},
        {"zoomInAt", {600, 500}, 2, 0, C::ZoomInAt{3, Vec2{300, 400}}, 2.5, false, 3},
        {"fitWidth", {600, 500}, 1, 0, C::FitWidth{}, (600.0 - 28) / 612, false, 0},
        {"fitWidth of a turned page", {600, 500}, 1, 2, C::FitWidth{}, (600.0 - 28) / 400, false, 2},
        {"fitWidth in a view 28 wide", {28, 500}, 1, 0, C::FitWidth{}, 1, false, 0},
        {"fitWidth in a view 29 wide", {29, 500}, 1, 0, C::FitWidth{}, 1, false, 0},
        {"restore auto fits", {600, 500}, 3, 0, C::Restore{1, 5, true}, kFit, true, 1},
        {"restore a scale", {600, 500}, kFit, 0, C::Restore{2, 5, false}, 5, false, 2},
        {"restore clamps", {600, 500}, 1, 0, C::Restore{2, 50, false}, 8, false, 2},
        {"goToPage", {600, 500}, 1, 0, C::GoToPage{3}, 1, false, 3},
        // Missing pages: nothing at all, zoom included.
        {"goToPage -1", {600, 500}, 1.5, 2, C::GoToPage{-1}, 1.5, false, 2},
        {"goToPage count", {600, 500}, 1.5, 2, C::GoToPage{4}, 1.5, false, 2},
        {"restore missing", {600, 500}, 1.5, 2, C::Restore{4, 3, false}, 1.5, false, 2},
        {"restore auto missing", {600, 500}, 1.5, 2, C::Restore{-1, 3, true}, 1.5, false, 2},
        {"zoomInAt missing", {600, 500}, 1.5, 2, C::ZoomInAt{9, Vec2{0, 0}}, 1.5, false, 2},
        {"zoomTo missing", {600, 500}, 1.5, 2, C::ZoomTo{4, Rect2{0, 0, 10, 10}}, 1.5, false, 2},
        {"reveal missing", {600, 500}, 1.5, 2, C::Reveal{4, Rect2{0, 0, 10, 10}}, 1.5, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(c.viewport);
        MarkupPDFView& view = canvas.view;
        // The fit depends on the page, so the page is chosen before auto-scaling is turned on. For
        // a fixed scale the page comes last, because a change of scale can alter which page lies
        // nearest the centre.
        if (c.startScale == kFit) {
            view.goToPage(c.startPage);
            view.setAutoScales(true);
        } else {
            view.setAutoScales(false);
            view.setScaleFactor(c.startScale);
            view.goToPage(c.startPage);
        }
        // Read before the command, since the -2 rows have no other record of the fitted scale they
        // started from.
        const double before = view.scaleFactor();
        const int scrollBefore = view.verticalScrollBar()->value();
        view.apply(c.command);
        EXPECT_EQ(view.currentPageIndex(), c.page);
        EXPECT_EQ(view.autoScales(), c.autoScales);
        if (c.scale == kFit) {
            EXPECT_DOUBLE_EQ(view.scaleFactor(), view.scaleFactorForSizeToFit());
        } else if (c.scale == -2) {
            EXPECT_DOUBLE_EQ(view.scaleFactor(), before / 1.25);
        } else {
            EXPECT_DOUBLE_EQ(view.scaleFactor(), c.scale);
        }
        // Rows that change neither page nor scale must not scroll either. This catches a command
        // for a missing page that stays on page 2 but still moves within it.
        if (c.page == c.startPage && c.scale == c.startScale) {
            EXPECT_EQ(view.verticalScrollBar()->value(), scrollBefore);
        }
    }
}

// Restore's scale of 3 must be ignored when its last argument asks for auto-scaling, and the fit
// must follow a later resize rather than be worked out once.
TEST(MarkupPDFViewCommands, AnAutoRestoreKeepsFittingAtResizes) {
    Canvas canvas(QSize(600, 500));
    MarkupPDFView& view = canvas.view;
    view.apply(C::SetZoom{3});
    view.apply(C::Restore{1, 3, true});
    view.resize(900, 700);
    EXPECT_TRUE(view.autoScales());
    // The fit leaves 16 pixels in each direction. For page 1, 792 x 612, the width gives 884 / 792
    // = 1.116 and the height 684 / 612 = 1.118, so the width decides.
    EXPECT_DOUBLE_EQ(view.scaleFactor(), std::min((900.0 - 16) / 792, (700.0 - 16) / 612));
    EXPECT_EQ(view.currentPageIndex(), 1);
}

TEST(MarkupPDFViewCommands, GoingToAPointCentresItClampedAtTheDocumentEdges) {
    Canvas canvas(QSize(400, 300));
    MarkupPDFView& view = canvas.view;
    view.apply(C::SetZoom{2});
    // reveal keeps the zoom and centres the rectangle's centre.
    view.apply(C::Reveal{1, Rect2{300, 200, 100, 60}});
    EXPECT_EQ(view.scaleFactor(), 2);
    // The rectangle is x, y, width, height, so its centre is 300 + 50, 200 + 30. It should land at
    // 200, 150, the middle of the 400 x 300 viewport, to within a pixel because scroll bars hold
    // whole numbers.
    QPointF p = view.convertToView(QPointF(350, 230), 1);
    EXPECT_NEAR(p.x(), 200, 1);
    EXPECT_NEAR(p.y(), 150, 1);
    // zoomTo fits and centres.
    view.apply(C::ZoomTo{3, Rect2{100, 100, 176, 63}});
    // (400 - 48) / 176 = 2 across and (300 - 48) / 63 = 4 down; the smaller keeps the whole
    // rectangle in view.
    EXPECT_DOUBLE_EQ(view.scaleFactor(), 2);
    p = view.convertToView(QPointF(188, 131.5), 3);
    EXPECT_NEAR(p.x(), 200, 1);
    EXPECT_NEAR(p.y(), 150, 1);
    // At the document's first corner the view stops at its edge.
    view.apply(C::Reveal{0, Rect2{0, 782, 10, 10}});
    // Page y grows upwards, so y 782 to 792 is the top of a Letter page and the vertical bar
    // belongs at its start.
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    // The last page's corner: at the document's bottom edge; the document is as wide as its
    // widest page, so the corner of a narrower page still comes to the middle across.
    view.apply(C::ZoomInAt{3, Vec2{612, 0}});
    EXPECT_EQ(view.scaleFactor(), 2.5);
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_NEAR(view.convertToView(QPointF(612, 0), 3).x(), 200, 1);
}

TEST(MarkupPDFViewSession, DrawsTheSessionsMarkupsItselfAndEditsRecordNoPageContent) {
    std::optional<PdfDocument> doc = PdfDocument::openData(canvastest::pagesPdf({PageSpec{}}));
    ASSERT_TRUE(doc);
    DocumentSession session(*doc, std::nullopt, QStringLiteral("test"));
    ostrel::Markup m = ostrel::samples::sampleMarkup(ostrel::MarkupKind::rectangle);
    m.geometry = ostrel::MarkupGeometry::Rectangle{{300, 300, 100, 100}};
    m.style.fill = ostrel::RGBA{0, 0.8, 0, 1};
    m.style.stroke = ostrel::RGBA{0, 0.8, 0, 1};
    session.perform(ostrel::MarkupCommand::addMarkup(m));
    ostrel::PageScale scale;
    scale.pointsPerUnit = 72;
    session.perform(ostrel::MarkupCommand::setScale(0, scale));

    Canvas canvas(QSize(700, 900));
    MarkupPDFView& view = canvas.view;
    // The canvas starts with its mixed document; the view must show the very document the session
    // edits before the session is set. At zoom 1 the 612 x 792 page fits within 700 x 900, so
    // every sampled point is visible.
    view.setDocument(session.pdfDocument());
    view.apply(C::SetZoom{1});
    view.setSession(&session);
    session.attachPDFView(&view);
    PdfViewPort& port = view;
    port.requestRedraw();
    QSignalSpy frames(&view, &PdfView::frameComplete);
    // The redraw was requested before the spy existed, so a frame may already be complete with no
    // signal left to come; the second operand accepts that. The loop after it goes on past signals
    // that leave the frame incomplete.
    ASSERT_TRUE(frames.wait(20000) || view.lastFrameComplete());
    while (!view.lastFrameComplete()) {
        ASSERT_TRUE(frames.wait(20000));
    }
    QImage grabbed = view.viewport()->grab().toImage();
    const QColor inside = grabbed.pixelColor(view.convertToView(QPointF(350, 350), 0).toPoint());
    // A green of 0.8 is about 204 of 255 and red is 0, so these limits leave room for colour
    // rounding but not for the white page.
    EXPECT_GT(inside.green(), 150);
    EXPECT_LT(inside.red(), 40);
    // Taken once the first frame is complete, when the page has been drawn, so any later rise
    // means it was recorded again.
    const int recorded = session.pdfDocument().pageRecordings();

    // An edit and a drag step: the annotations sync (the scale store is made anew), the view
    // redraws, and the page content is never recorded again.
    ostrel::Markup moved = m;
    moved.geometry = ostrel::MarkupGeometry::Rectangle{{100, 300, 100, 100}};
    session.perform(ostrel::MarkupCommand::replaceMarkup(m, moved));
    port.requestRedraw();
    // Waits at least once: lastFrameComplete() may still be true from the frame before the edit,
    // and a plain while loop could then grab the old picture.
    do {
        ASSERT_TRUE(frames.wait(20000));
    } while (!view.lastFrameComplete());
    grabbed = view.viewport()->grab().toImage();
    EXPECT_GT(grabbed.pixelColor(view.convertToView(QPointF(150, 350), 0).toPoint()).green(), 150);
    // The rectangle moved 200 points left, so its old centre must be bare page again, exactly
    // white.
    EXPECT_EQ(grabbed.pixelColor(view.convertToView(QPointF(350, 350), 0).toPoint()), QColor(Qt::white));
    EXPECT_EQ(session.pdfDocument().pageRecordings(), recorded);

    EXPECT_EQ(port.currentPageIndex(), std::optional<int>(0));
    EXPECT_EQ(port.scaleFactor(), 1.0);
    EXPECT_FALSE(port.autoScales());
    EXPECT_EQ(port.viewObject(), &view);
}

// An opened file's markups are drawn by the canvas at once; their annotations are made after the
// first complete frame, and making them neither records the page again nor changes the picture.
TEST(MarkupPDFViewSession, AnUneditedAdoptedAnnotationShowsItsOwnAppearanceAsMuPdfDrawsIt) {
    const QByteArray file = kestrin::testing::appearanceSquarePdf();
    DocumentSession session(kestrin::testing::openData(file), std::nullopt, QStringLiteral("test"));
    ASSERT_EQ(session.state().markups.size(), 1);

    Canvas canvas(QSize(700, 900));
    MarkupPDFView& view = canvas.view;
    view.setDocument(session.pdfDocument());
    view.apply(C::SetZoom{1});
    view.setSession(&session);
    session.attachPDFView(&view);
    PdfViewPort& port = view;
    port.requestRedraw();
    QSignalSpy frames(&view, &PdfView::frameComplete);
    while (!view.lastFrameComplete()) {
        ASSERT_TRUE(frames.wait(20000));
    }
    const QImage shown = view.viewport()->grab().toImage();
    // The reference comes from a second opening of the same bytes, so nothing the session does to
    // its own document can reach it. At scale 1 one pixel is one point.
    const PdfPage page = *kestrin::testing::openData(file).page(0);
    const QImage mupdf = page.render(1, page.pixelBounds(1));

    // Across the annotation and around it, off the edges of its block and of its /Rect.
    int compared = 0;
    // Steps from 182.5 to 417.5 and from 282.5 to 517.5 give 48 x 48 = 2304 points, each at the
    // middle of a pixel.
    for (double x = 182.5; x < 420; x += 5) {
        for (double y = 282.5; y < 520; y += 5) {
            // Image rows run down while page y runs up: y 282.5 is row 509 of the 792.
            const QColor want = mupdf.pixelColor(int(x), int(792 - y));
            const QColor got = shown.pixelColor(view.convertToView(QPointF(x, y), 0).toPoint());
            // The differences of the three channels are added, so 12 is the allowance for the
            // whole colour, not for each channel.
            EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                          std::abs(got.blue() - want.blue()),
                      12)
                << "at " << x << ", " << y;
            ++compared;
        }
    }
    EXPECT_GT(compared, 2000);
    // A fixed colour inside the annotation, so the comparison can't pass merely because both
    // pictures lack it.
    EXPECT_EQ(shown.pixelColor(view.convertToView(QPointF(300, 400), 0).toPoint()), QColor(0, 0, 255));
}

TEST(MarkupPDFViewSession, AnOpenedFilesMarkupsGetTheirAnnotationsAfterTheFirstCompleteFrame) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("marked.pdf"));
    ostrel::Markup m = ostrel::samples::sampleMarkup(ostrel::MarkupKind::rectangle);
    m.geometry = ostrel::MarkupGeometry::Rectangle{{300, 300, 100, 100}};
    m.style.fill = ostrel::RGBA{0, 0.8, 0, 1};
    m.style.stroke = ostrel::RGBA{0, 0.8, 0, 1};
    {
        // The writing session lives only in this block; what follows knows the markup solely from
        // the saved file.
        std::optional<PdfDocument> blank = PdfDocument::openData(canvastest::pagesPdf({PageSpec{}}));
        ASSERT_TRUE(blank);
        DocumentSession writer(*blank, std::nullopt, QStringLiteral("writer"));
        writer.perform(ostrel::MarkupCommand::addMarkup(m));
        ASSERT_EQ(writer.prepareForSave(), std::nullopt);
        ASSERT_TRUE(writer.pdfDocument().save(path));
    }
    Canvas canvas(QSize(700, 900));
    MarkupPDFView& view = canvas.view;
    std::optional<PdfDocument> doc = PdfDocument::open(path);
    ASSERT_TRUE(doc);
    DocumentSession session(*doc, path, QStringLiteral("marked.pdf"));
    ASSERT_EQ(session.state().markups.size(), 1);
    view.setDocument(session.pdfDocument());
    view.apply(C::SetZoom{1});
    view.setSession(&session);
    session.attachPDFView(&view);
    view.requestRedraw();
    QSignalSpy frames(&view, &PdfView::frameComplete);
    // Delivers whatever is queued for the session so far, to show that the annotations aren't made
    // before a frame is complete.
    QCoreApplication::sendPostedEvents(&session);
    EXPECT_TRUE(session.managedObjectNumbers().isEmpty());
    while (!view.lastFrameComplete()) {
        ASSERT_TRUE(frames.wait(20000));
    }
    // Grabs anew at each call, so the colour is that of the view's present state.
    const auto greenAt = [&](double x, double y) {
        return view.viewport()->grab().toImage().pixelColor(view.convertToView(QPointF(x, y), 0).toPoint());
    };
    EXPECT_GT(greenAt(350, 350).green(), 150);
    // The frame is complete but the annotations still wait in the event queue; the full
    // sendPostedEvents() below lets them be made. The baselines for recordings and picture must be
    // taken in between.
    EXPECT_TRUE(session.managedObjectNumbers().isEmpty());
    const int recorded = session.pdfDocument().pageRecordings();
    const QImage before = view.viewport()->grab().toImage();

    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(session.managedObjectNumbers().size(), 1);
    // One annotation, not two: the markup read from the file must not end up beside a second copy
    // of itself.
    EXPECT_EQ(session.pdfDocument().page(0)->annotations().size(), 1U);
    EXPECT_FALSE(session.isDirty());
    // Making the annotations brings another redraw, which must finish before the pictures are
    // compared pixel for pixel.
    do {
        ASSERT_TRUE(frames.wait(20000));
    } while (!view.lastFrameComplete());
    EXPECT_EQ(view.viewport()->grab().toImage(), before);
    EXPECT_EQ(session.pdfDocument().pageRecordings(), recorded);
}
