#include <gtest/gtest.h>

#include "CanvasTestFiles.h"
#include "TestData.h"

#include "canvas/PdfView.h"
#include "markup/MarkupSamples.h"
#include "pdf/PdfPage.h"

#include <QPaintEvent>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>

using namespace kestrin;
using canvastest::PageSpec;
using Mode = PdfView::DisplayMode;

namespace {

PdfDocument openPdf(const QByteArray& bytes) {
    std::optional<PdfDocument> doc = PdfDocument::openData(bytes);
    EXPECT_TRUE(doc);
    return *doc;
}

// Letter, Letter turned sideways by its box, a small page turned 90, Letter.
std::vector<PageSpec> mixedPages() {
    return {PageSpec{}, canvastest::pageOf(QRectF(0, 0, 792, 612)), canvastest::pageOf(QRectF(0, 0, 300, 400), {}, 90),
            PageSpec{}};
}

// A shown view of a fixed viewport size.
struct ShownView {
    PdfView view;
    explicit ShownView(QSize viewport = QSize(800, 600)) {
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.resize(viewport);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Make the viewport exactly the asked size, whatever the scroll bars take.
        const QSize v = view.viewport()->size();
        view.resize(viewport * 2 - v);
    }
    void waitForFrame() {
        if (view.lastFrameComplete()) {
            return;
        }
        QSignalSpy frames(&view, &PdfView::frameComplete);
        view.viewport()->update();
        ASSERT_TRUE(frames.wait(20000));
    }
    QImage grab() { return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); }
};

double maxDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) {
        return 255;
    }
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// Equal but for anti-aliasing: a slow tile is drawn in strips, and MuPDF may shade an edge
// pixel at a strip's border a little differently.
void expectSameRendering(const QImage& a, const QImage& b) {
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            EXPECT_LE(d, 48) << x << "," << y;
            differing += d > 2;
        }
    }
    EXPECT_LE(differing, a.width() * a.height() / 1000);
}

// Holds renders on their workers while `holding`, so a test can act while one runs; the first
// held one releases `entered`. Counts every render.
struct HeldRenders {
    QSemaphore entered;
    QSemaphore gate;
    std::atomic<bool> holding{true};
    std::atomic<int> count{0};

    explicit HeldRenders(PdfView& view) {
        view.setRenderHookForTesting([this] {
            ++count;
            if (holding.load()) {
                entered.release();
                gate.acquire();
            }
        });
    }
    void release() {
        holding = false;
        gate.release(64);
    }
};

// What the view shows of page 1 is the page's own render at `scale`.
void expectShowsFirstPageAt(ShownView& shown, const PdfDocument& doc, double scale) {
    const QImage grabbed = shown.grab();
    const QRectF r = shown.view.pageRect(0);
    const QRect shownPart = r.toRect().intersected(shown.view.viewport()->rect());
    const QImage expected = doc.page(0)->render(scale, shownPart.translated(-r.topLeft().toPoint()));
    expectSameRendering(grabbed.copy(shownPart), expected);
}

// A rectangle markup at `r` (page points) whose id follows from `serial`: the same serial is
// the same markup, moved or restyled.
ostrel::Markup boxMarkup(int serial, const QRectF& r) {
    ostrel::Markup m = ostrel::samples::sampleMarkup(ostrel::MarkupKind::rectangle);
    m.id = QUuid::createUuidV5(QUuid(), QString::number(serial));
    m.geometry = ostrel::MarkupGeometry::Rectangle{{r.x(), r.y(), r.width(), r.height()}};
    return m;
}

} // namespace

TEST(PdfViewLayout, PagesAreLaidOutPerModeWithGapsAndCentred) {
    struct Case {
        Mode mode;
        std::vector<std::vector<int>> rows;  // pages sharing a row, top to bottom
    };
    const Case cases[] = {
        {Mode::continuous, {{0}, {1}, {2}, {3}}},
        {Mode::twoUp, {{0, 1}, {2, 3}}},
        {Mode::single, {{0}}},
    };
    const PdfDocument doc = openPdf(canvastest::pagesPdf(mixedPages()));
    // Shown sizes at 0.5: rotation applied to the third page.
    const QSizeF expected[] = {{306, 396}, {396, 306}, {200, 150}, {306, 396}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        ShownView shown(QSize(1000, 700));
        PdfView& view = shown.view;
        view.setDisplayMode(c.mode);
        view.setDocument(doc);
        view.setScaleFactor(0.5);
        const double centre = view.viewport()->width() / 2.0;
        std::vector<bool> laidOut(4, false);
        double previousBottom = std::nan("");
        for (const std::vector<int>& row : c.rows) {
            double left = view.pageRect(row.front()).left();
            double right = view.pageRect(row.back()).right();
            EXPECT_NEAR((left + right) / 2, centre, 1.0);
            double top = 1e9;
            for (std::size_t k = 0; k < row.size(); ++k) {
                const QRectF r = view.pageRect(row[k]);
                laidOut[row[k]] = true;
                EXPECT_EQ(r.size(), expected[row[k]]) << row[k];
                EXPECT_EQ(view.pageSize(row[k]), expected[row[k]] * 2);
                if (k > 0) {
                    EXPECT_EQ(r.left() - view.pageRect(row[k - 1]).right(), PdfView::kPageGap);
                }
                top = std::min(top, r.top());
            }
            if (!std::isnan(previousBottom)) {
                EXPECT_EQ(top - previousBottom, PdfView::kPageGap);
            }
            previousBottom = -1e9;
            for (int p : row) {
                previousBottom = std::max(previousBottom, view.pageRect(p).bottom());
            }
        }
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(view.pageRect(p).isEmpty(), !laidOut[p]) << p;
        }
    }
}

TEST(PdfViewLayout, CurrentPageFollowsTheViewportCentreAndSignalsOncePerChange) {
    const PdfDocument doc = openPdf(canvastest::pagesPdf(mixedPages()));
    ShownView shown(QSize(800, 400));
    PdfView& view = shown.view;
    view.setDocument(doc);
    view.setScaleFactor(1.0);
    QSignalSpy pages(&view, &PdfView::pageChanged);
    QSignalSpy scales(&view, &PdfView::scaleChanged);

    // Scrolling within page 0 changes nothing.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 10);
    EXPECT_EQ(pages.count(), 0);
    // Page 2's middle at the centre.
    const QRectF r2 = view.pageRect(2);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + int(r2.center().y() - 200));
    EXPECT_EQ(view.currentPage(), 2);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 2);

    view.setScaleFactor(2.0);
    EXPECT_EQ(scales.count(), 1);
    view.setScaleFactor(2.0);
    view.setScaleFactor(20.0);  // clamped to 8
    EXPECT_EQ(view.scaleFactor(), 8.0);
    view.setScaleFactor(9.0);
    EXPECT_EQ(scales.count(), 2);
    // The zoom kept page 2 at the centre.
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_EQ(pages.count(), 0);

    view.goToPage(3);
    EXPECT_EQ(view.currentPage(), 3);
    EXPECT_EQ(view.pageRect(3).top(), 0.0);
    ASSERT_EQ(pages.count(), 1);
    view.goToPage(4);
    view.goToPage(-1);
    EXPECT_EQ(view.currentPage(), 3);
    EXPECT_EQ(pages.count(), 1);
}

TEST(PdfViewLayout, RelayoutAfterARotationKeepsTheCurrentPage) {
    const PdfDocument doc = openPdf(canvastest::pagesPdf(mixedPages()));
    ShownView shown;
    PdfView& view = shown.view;
    view.setDocument(doc);
    view.setScaleFactor(0.5);
    view.goToPage(1);
    doc.page(1)->setRotation(90);
    view.relayout();
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_EQ(view.pageSize(1), QSizeF(612, 792));
    EXPECT_EQ(view.pageRect(1).top(), 0.0);
    // Single mode shows only the current page, which page commands change.
    view.setDisplayMode(Mode::single);
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_TRUE(view.pageRect(0).isEmpty());
    view.goToPage(3);
    EXPECT_FALSE(view.pageRect(3).isEmpty());
    EXPECT_TRUE(view.pageRect(1).isEmpty());
}

TEST(PdfViewScale, AutoScaleFitsTheCurrentPageOrPairAndFollowsResizes) {
    const PdfDocument doc = openPdf(canvastest::pagesPdf(mixedPages()));
    ShownView shown(QSize(816, 616));
    PdfView& view = shown.view;
    view.setDocument(doc);
    view.setAutoScales(true);
    // Page 0 is 612 x 792: the height limits, (616 - 16) / 792.
    EXPECT_DOUBLE_EQ(view.scaleFactor(), 600.0 / 792.0);
    view.setDisplayMode(Mode::twoUp);
    // The pair is 612 + 792 wide and 792 high: (816 - 24) / 1404 is smaller.
    EXPECT_DOUBLE_EQ(view.scaleFactor(), 792.0 / 1404.0);
    view.setDisplayMode(Mode::continuous);
    const QSize v = view.viewport()->size();
    view.resize(view.size() + QSize(0, 400));
    ASSERT_EQ(view.viewport()->height(), v.height() + 400);
    EXPECT_DOUBLE_EQ(view.scaleFactor(), 1000.0 / 792.0);
    // Setting a scale leaves auto-scaling as it is.
    view.setScaleFactor(1.5);
    EXPECT_TRUE(view.autoScales());
    view.setAutoScales(false);
    view.resize(view.size() - QSize(0, 400));
    EXPECT_EQ(view.scaleFactor(), 1.5);
}

TEST(PdfViewConversion, ViewAndPageSpaceRoundTripForEveryTurnAndAnOffsetCropBox) {
    for (int rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE(rotate);
        const PageSpec page = canvastest::pageOf(QRectF(0, 0, 600, 800), QRectF(50, 100, 400, 600), rotate);
        const PdfDocument doc = openPdf(canvastest::pagesPdf({page, page}));
        ShownView shown;
        PdfView& view = shown.view;
        view.setDocument(doc);
        view.setScaleFactor(0.75);
        const QRectF r = view.pageRect(1);
        ASSERT_FALSE(r.isEmpty());
        const QSizeF expected = rotate % 180 ? QSizeF(450, 300) : QSizeF(300, 450);
        EXPECT_EQ(r.size(), expected);
        for (QPointF p : {QPointF(50, 100), QPointF(450, 700), QPointF(123.5, 456.25), QPointF(-20, 900)}) {
            const QPointF back = view.convertToPage(view.convertToView(p, 1), 1);
            EXPECT_NEAR(back.x(), p.x(), 1e-9);
            EXPECT_NEAR(back.y(), p.y(), 1e-9);
        }
        // The crop box's corners land on the page rectangle's corners.
        const QRectF corners = view.pageToView(1).mapRect(QRectF(50, 100, 400, 600));
        EXPECT_NEAR(corners.left(), r.left(), 1e-9);
        EXPECT_NEAR(corners.top(), r.top(), 1e-9);
        EXPECT_NEAR(corners.width(), r.width(), 1e-9);
        // A turned page shows its user-space top where the turn puts it.
        const QPointF top = view.convertToView(QPointF(250, 700), 1);
        const QPointF expectedTop[] = {{r.center().x(), r.top()},
                                       {r.right(), r.center().y()},
                                       {r.center().x(), r.bottom()},
                                       {r.left(), r.center().y()}};
        EXPECT_NEAR(top.x(), expectedTop[rotate / 90].x(), 1e-9);
        EXPECT_NEAR(top.y(), expectedTop[rotate / 90].y(), 1e-9);

        // A point on the background goes to the nearest page, outside it.
        const QPointF beside(r.left() - 5, r.top() + 20);
        EXPECT_EQ(view.pageAt(beside, false), -1);
        EXPECT_EQ(view.pageAt(beside, true), 1);
        EXPECT_FALSE(QRectF(50, 100, 400, 600).contains(view.convertToPage(beside, 1)));
        const QPointF between(r.center().x(), r.top() - 2);
        EXPECT_EQ(view.pageAt(between, true), 1);
        EXPECT_EQ(view.pageAt(QPointF(r.center().x(), r.top() - 6), true), 0);
    }
}

TEST(PdfViewConversion, GoingToAPointCentresItClampedAtTheEdges) {
    const PdfDocument doc = openPdf(canvastest::pagesPdf(mixedPages()));
    ShownView shown(QSize(400, 300));
    PdfView& view = shown.view;
    view.setDocument(doc);
    view.setScaleFactor(2.0);
    view.goToPoint(1, QPointF(396, 306));
    const QPointF centre = view.convertToView(QPointF(396, 306), 1);
    EXPECT_NEAR(centre.x(), 200, 1);
    EXPECT_NEAR(centre.y(), 150, 1);
    EXPECT_EQ(view.currentPage(), 1);
    // The top-left corner of the first page cannot come to the centre.
    view.goToPoint(0, QPointF(0, 792));
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    view.goToPoint(3, QPointF(612, 0));
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.horizontalScrollBar()->value(), view.horizontalScrollBar()->maximum());
}

TEST(PdfViewRendering, ShowsWhatTheLayerRendersWithForeignAnnotationsByMuPdfAndOursByUs) {
    // Objects 1 to 4 are the catalog, the pages, the page and its content. Two squares: 5 is
    // foreign (red), 6 the application's (its blue appearance is never drawn).
    const std::vector<QByteArray> tail = {
        "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /AP << /N 7 0 R >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [300 100 400 200] /AP << /N 8 0 R >> >>",
        pdftest::stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "1 0 0 rg 0 0 100 100 re f"),
        pdftest::stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg 0 0 100 100 re f"),
    };
    PageSpec page;
    page.content = "0 0.5 0 rg 50 500 300 200 re f";
    page.extra = "/Annots [5 0 R 6 0 R]";
    const PdfDocument doc = openPdf(canvastest::pagesPdf({page}, tail));
    ASSERT_EQ(doc.page(0)->annotations().size(), 2u);

    ShownView shown(QSize(700, 900));
    PdfView& view = shown.view;
    view.setDocument(doc);
    view.setScaleFactor(1.0);
    view.setSkippedAnnotations({6});
    ostrel::Markup ours = ostrel::samples::sampleMarkup(ostrel::MarkupKind::rectangle);
    ours.geometry = ostrel::MarkupGeometry::Rectangle{{300, 100, 100, 100}};
    ours.style.stroke = ostrel::RGBA{0, 0.8, 0, 1};
    ours.style.fill = ostrel::RGBA{0, 0.8, 0, 1};
    view.setMarkups({ours}, {});
    shown.waitForFrame();
    const QImage grabbed = shown.grab();

    const QRectF r = view.pageRect(0);
    const QImage rendered = doc.page(0)->render(1.0, QRect(0, 0, 612, 792), {6});
    // The page content and the foreign square match the layer's own render.
    const QRect contentArea(60, 100, 480, 180);
    expectSameRendering(grabbed.copy(contentArea.translated(r.topLeft().toPoint())), rendered.copy(contentArea));
    const QRect foreign(110, 600, 80, 80);
    EXPECT_LE(maxDifference(grabbed.copy(foreign.translated(r.topLeft().toPoint())), rendered.copy(foreign)), 2);
    EXPECT_EQ(rendered.pixel(150, 642), qRgb(255, 0, 0));
    // Ours is drawn from the markup, green, and never in the annotation's blue.
    const QPoint oursAt = view.convertToView(QPointF(350, 150), 0).toPoint();
    const QColor c = grabbed.pixelColor(oursAt);
    EXPECT_LT(c.red(), 40);
    EXPECT_GT(c.green(), 150);
    EXPECT_LT(c.blue(), 40);
}

TEST(PdfViewRendering, AZoomDuringAHeldRenderNeverShowsTheOldScaleAsTheNew) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("floor-plan-a3.pdf"));
    ASSERT_TRUE(doc);
    ShownView shown(QSize(600, 400));
    PdfView& view = shown.view;
    HeldRenders held(view);
    view.setScaleFactor(0.5);
    view.setDocument(*doc);
    view.viewport()->repaint();
    ASSERT_TRUE(held.entered.tryAcquire(1, 20000));  // a render at 0.5 is running
    held.holding = false;
    view.setScaleFactor(0.8);
    view.viewport()->repaint();
    held.release();
    shown.waitForFrame();
    expectShowsFirstPageAt(shown, *doc, 0.8);
}

TEST(PdfViewRendering, AScrollThatDropsOneTileOfARowKeepsRenderingTheRestOfIt) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("floor-plan-a3.pdf"));
    ASSERT_TRUE(doc);
    ShownView shown(QSize(600, 400));
    PdfView& view = shown.view;
    HeldRenders held(view);
    view.setScaleFactor(2.0);
    view.setDocument(*doc);
    view.viewport()->repaint();
    // One job for the first row's two tiles shown, held while running.
    ASSERT_TRUE(held.entered.tryAcquire(1, 20000));
    // Its first tile goes out of view, its second stays, and a third comes in.
    view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value() + 560);
    view.viewport()->repaint();
    held.release();
    shown.waitForFrame();
    // The held job went on for the tile still shown: nothing was asked for twice.
    EXPECT_EQ(held.count.load(), 2);
    expectShowsFirstPageAt(shown, *doc, 2.0);
}

TEST(PdfViewRendering, EditsAndDragsOfOurMarkupsRecordNoPageContent) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("floor-plan-a3.pdf"));
    ASSERT_TRUE(doc);
    ShownView shown(QSize(600, 400));
    PdfView& view = shown.view;
    view.setScaleFactor(0.5);
    view.setDocument(*doc);
    ostrel::Markup m = ostrel::samples::sampleMarkup(ostrel::MarkupKind::rectangle);
    m.geometry = ostrel::MarkupGeometry::Rectangle{{100, 100, 200, 100}};
    view.setMarkups({m}, {});
    shown.waitForFrame();
    const int recorded = doc->pageRecordings();
    EXPECT_GE(recorded, 1);

    // A drag: the markup moves step by step; an edit: a new annotation of ours appears, as a
    // scale store saved anew does, and is skipped.
    for (int step = 1; step <= 5; ++step) {
        m.geometry = ostrel::MarkupGeometry::Rectangle{{100.0 + 20 * step, 100, 200, 100}};
        view.setMarkups({m}, {});
        view.refresh();
        shown.waitForFrame();
    }
    PdfPage page = *doc->page(0);
    std::optional<PdfAnnotation> store = page.createAnnotation("Text");
    ASSERT_TRUE(store);
    view.setSkippedAnnotations({store->objectNumber()});
    shown.waitForFrame();
    view.viewport()->repaint();
    shown.waitForFrame();
    EXPECT_EQ(doc->pageRecordings(), recorded);
}

TEST(PdfViewRendering, APolygonOfAMillionVerticesNeverHoldsUpTheWindow) {
    PageSpec heavy;
    // MuPDF's rasteriser is quadratic in the edges crossing a row and checks an abort only
    // between paths: 300,000 vertices keep the render busy without one strip taking minutes.
    // The tile's first strip lies above the polygon, so the rest of the tile is filled in one
    // go: under AddressSanitizer, where MuPDF's reallocations all copy, a third of the
    // vertices keeps that within the wait below on a loaded machine.
#if defined(__SANITIZE_ADDRESS__)
    heavy.content = canvastest::starPolygon(100000);
#else
    heavy.content = canvastest::starPolygon(300000);
#endif
    const PdfDocument doc = openPdf(canvastest::pagesPdf({heavy, PageSpec{}}));
    ShownView shown(QSize(600, 400));
    PdfView& view = shown.view;
    QSemaphore entered;
    view.setRenderHookForTesting([&] { entered.release(); });
    view.setScaleFactor(1.0);
    view.setDocument(doc);
    view.viewport()->repaint();
    ASSERT_TRUE(entered.tryAcquire(1, 20000));

    // While MuPDF fills the polygon, the main thread paints and answers events.
    QTimer timer;
    timer.setSingleShot(true);
    QSignalSpy fired(&timer, &QTimer::timeout);
    timer.start(0);
    EXPECT_TRUE(fired.wait(5000));
    view.viewport()->repaint();
    EXPECT_FALSE(view.lastFrameComplete());

    // Our own polygon of a million vertices is drawn on workers too.
    ostrel::Markup ours = ostrel::samples::sampleMarkup(ostrel::MarkupKind::polygon);
    QList<ostrel::Vec2> points;
    for (int i = 0; i < 1000000; ++i) {
        points.append({306 + 200 * std::cos(i * 0.001), 396 + 200 * std::sin(i * 0.0013)});
    }
    ours.geometry = ostrel::MarkupGeometry::Path{points, true};
    view.setMarkups({ours}, {});
    view.viewport()->repaint();
    EXPECT_FALSE(view.lastFrameComplete());

    // Closing the document aborts the render: the worker is free again soon, not in minutes.
    view.setDocument(std::nullopt);
    EXPECT_TRUE(PdfView::waitForRendersForTesting(60000));
}

// The quit waits a second at most for the render workers: renders of a million-point path at
// 800 %, MuPDF's page content and our polygon over it, end well within it once cancelled.
TEST(PdfViewRendering, QuittingFindsRendersOfLongPathsEndedWithinASecond) {
    PageSpec heavy;
    heavy.content = canvastest::starPolygon(1000000);
    const PdfDocument doc = openPdf(canvastest::pagesPdf({heavy}));
    ostrel::Markup ours = ostrel::samples::sampleMarkup(ostrel::MarkupKind::polygon);
    QList<ostrel::Vec2> points;
    for (int i = 0; i < 1000000; ++i) {
        points.append({306 + 200 * std::cos(i * 0.001), 396 + 200 * std::sin(i * 0.0013)});
    }
    ours.geometry = ostrel::MarkupGeometry::Path{points, true};
    ours.style.fill.reset();
    ours.style.opacity = 1;

    std::optional<ShownView> shown(std::in_place, QSize(600, 400));
    QSemaphore entered;
    shown->view.setRenderHookForTesting([&] { entered.release(); });
    shown->view.setDocument(doc);
    shown->view.setScaleFactor(8.0);
    shown->view.setMarkups({ours}, {});
    shown->view.viewport()->repaint();
    ASSERT_TRUE(entered.tryAcquire(1, 20000));
    shown.reset();
    EXPECT_TRUE(PdfView::waitForRendersForTesting(1000));
}

// Changed markups repaint only where they were and are: what is left on screen after each
// change matches a full repaint, with no trace of the old places.
TEST(PdfViewRendering, RepaintsAfterMarkupChangesLeaveNothingStale) {
    std::optional<PdfDocument> doc = PdfDocument::openData(canvastest::pagesPdf({PageSpec{}}));
    ASSERT_TRUE(doc);
    // At 200 % a markup's tile lies apart from its neighbour's, so a tile left without markups
    // has no new layer to repaint it.
    ShownView shown(QSize(1000, 500));
    PdfView& view = shown.view;
    view.setScaleFactor(2.0);
    view.setDocument(*doc);
    auto box = [](int serial, double x, double y) {
        ostrel::Markup m = boxMarkup(serial, QRectF(x, y, 120, 80));
        m.style.fill = ostrel::RGBA{0, 0.5, 1, 1};
        return m;
    };
    const ostrel::Markup a = box(1, 40, 600);
    const ostrel::Markup b = box(2, 330, 620);
    ostrel::Markup recoloured = b;
    recoloured.style.fill = ostrel::RGBA{1, 0, 0, 1};
    view.setMarkups({a, b}, {});
    shown.waitForFrame();

    // What the screen holds, without painting anew (a widget grab would repaint all of it).
    auto onScreen = [&] {
        return view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const struct {
        const char* what;
        QList<ostrel::Markup> markups;
    } steps[] = {
        {"a moved into b's tile", {box(1, 300, 560), b}},
        {"a moved back", {a, b}},
        {"b recoloured", {a, recoloured}},
        {"order swapped", {recoloured, a}},
        {"a removed", {recoloured}},
        {"none", {}},
    };
    for (const auto& step : steps) {
        QSignalSpy frames(&view, &PdfView::frameComplete);
        view.setMarkups(step.markups, {});
        ASSERT_TRUE(frames.wait(20000)) << step.what;
        const QImage partial = onScreen();
        view.viewport()->repaint();
        ASSERT_TRUE(view.lastFrameComplete()) << step.what;
        EXPECT_EQ(maxDifference(partial, onScreen()), 0) << step.what;
    }
}

// A change of markups repaints where the changed ones were and are, and nothing when the same
// markups come again; the unchanged ones elsewhere are left alone.
TEST(PdfViewRendering, AChangeRepaintsOnlyWhereChangedMarkupsWereAndAre) {
    std::optional<PdfDocument> doc = PdfDocument::openData(canvastest::pagesPdf({PageSpec{}}));
    ASSERT_TRUE(doc);
    ShownView shown(QSize(700, 850));
    PdfView& view = shown.view;
    view.setScaleFactor(1.0);
    view.setDocument(*doc);
    auto box = [](int serial, double x, double y) { return boxMarkup(serial, QRectF(x, y, 60, 40)); };
    const ostrel::Markup a = box(1, 50, 650);
    const ostrel::Markup b = box(2, 300, 400);
    const ostrel::Markup movedB = box(2, 420, 300);
    ostrel::Markup recolouredA = a;
    recolouredA.style.stroke = ostrel::RGBA{1, 0, 0, 1};
    const QList<ostrel::Markup> first = {a, b};
    view.setMarkups(first, {});
    shown.waitForFrame();

    // The region of the paint that follows, taken with a marker pixel in the background.
    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                region += static_cast<QPaintEvent*>(event)->region();
            }
            return false;
        }
    } painted;
    view.viewport()->installEventFilter(&painted);
    const QRect marker(0, 0, 1, 1);
    auto placeOf = [&](const ostrel::Markup& m) {
        const ostrel::Rect2 r = m.bounds();
        return view.pageToView(0).mapRect(QRectF(r.x, r.y, r.width, r.height)).toAlignedRect();
    };
    QList<ostrel::Markup> equalValues;
    for (const ostrel::Markup& m : first) {
        equalValues.append(m);
    }
    const struct {
        const char* what;
        QList<ostrel::Markup> markups;
        std::vector<ostrel::Markup> repainted;
        std::vector<ostrel::Markup> left;
    } steps[] = {
        {"the same list", first, {}, {a, b}},
        {"equal values in a list of their own", equalValues, {}, {a, b}},
        {"b moved", {a, movedB}, {b, movedB}, {a}},
        {"a recoloured", {recolouredA, movedB}, {recolouredA}, {movedB}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        painted.region = {};
        view.setMarkups(step.markups, {});
        view.viewport()->repaint(marker);
        const QRegion region = painted.region - marker;
        for (const ostrel::Markup& m : step.repainted) {
            EXPECT_EQ(region.intersected(placeOf(m)), QRegion(placeOf(m)));
        }
        for (const ostrel::Markup& m : step.left) {
            EXPECT_FALSE(region.intersects(placeOf(m)));
        }
        if (step.repainted.empty()) {
            EXPECT_TRUE(region.isEmpty());
        }
        shown.waitForFrame();
    }
}

// Tiles composed again after changes hold what a new view of the same markups shows: on a
// turned page, with a turned markup, markups across tile borders, one moved from tile to tile
// (its old place cleared, its new one drawn), and after a zoom.
TEST(PdfViewRendering, TilesComposedAgainAfterChangesMatchANewView) {
    const QByteArray bytes = canvastest::pagesPdf({canvastest::pageOf(QRectF(0, 0, 612, 792), {}, 90)});
    std::optional<PdfDocument> doc = PdfDocument::openData(bytes);
    ASSERT_TRUE(doc);
    ShownView shown(QSize(900, 700));
    PdfView& view = shown.view;
    view.setScaleFactor(1.5);  // tiles of 512 pixels are 341 points a side
    view.setDocument(*doc);
    auto box = [](int serial, const QRectF& r, double degrees) {
        ostrel::Markup m = boxMarkup(serial, r);
        m.style.fill = ostrel::RGBA{0, 0.5, 1, 1};
        m.rotationDegrees = degrees;
        return m;
    };
    const ostrel::Markup wide = box(1, QRectF(30, 80, 560, 60), 0);  // across tile borders
    const ostrel::Markup turned = box(2, QRectF(60, 600, 150, 40), 30);
    const ostrel::Markup small = box(3, QRectF(190, 490, 40, 40), 0);
    const ostrel::Markup moved = box(3, QRectF(400, 280, 40, 40), 0);
    const QPointF smallCentre(210, 510);
    const QPointF movedCentre(420, 300);

    const struct {
        const char* what;
        QList<ostrel::Markup> markups;
        double scale;
    } steps[] = {
        {"shown", {wide, turned, small}, 1.5},
        {"moved to another tile", {wide, turned, moved}, 1.5},
        {"zoomed", {wide, turned, moved}, 2.25},
        {"moved back after the zoom", {wide, turned, small}, 2.25},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        view.setScaleFactor(step.scale);
        view.setMarkups(step.markups, {});
        view.goToPoint(0, (smallCentre + movedCentre) / 2);
        view.viewport()->repaint();  // asks for what changed
        shown.waitForFrame();
        const QImage kept = shown.grab();

        // A new view of its own document, so no tile is shared.
        std::optional<PdfDocument> again = PdfDocument::openData(bytes);
        ASSERT_TRUE(again);
        ShownView fresh(QSize(900, 700));
        fresh.view.setScaleFactor(step.scale);
        fresh.view.setDocument(*again);
        fresh.view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->value());
        fresh.view.verticalScrollBar()->setValue(view.verticalScrollBar()->value());
        fresh.view.setMarkups(step.markups, {});
        fresh.waitForFrame();
        EXPECT_EQ(maxDifference(kept, fresh.grab()), 0);

        // The small markup shows where it is and nowhere else.
        const bool isMoved = step.markups.back().geometry == moved.geometry;
        const QPoint now = view.convertToView(isMoved ? movedCentre : smallCentre, 0).toPoint();
        const QPoint was = view.convertToView(isMoved ? smallCentre : movedCentre, 0).toPoint();
        ASSERT_TRUE(kept.rect().contains(now) && kept.rect().contains(was));
        EXPECT_EQ(kept.pixelColor(now).blue(), 255);
        EXPECT_LT(kept.pixelColor(now).red(), 40);
        EXPECT_EQ(kept.pixel(was), qRgb(255, 255, 255));
    }
}

// A view showing more tiles than the cache may hold still completes its frame: the tiles on
// screen are kept, and it does not render them again and again.
TEST(PdfViewRendering, AViewLargerThanTheTileCacheCompletesItsFrame) {
    std::optional<PdfDocument> doc = PdfDocument::openData(canvastest::pagesPdf({PageSpec{}}));
    ASSERT_TRUE(doc);
    PdfTileCache::forDocument(*doc)->setLimit(PdfTileCache::kTileSize * PdfTileCache::kTileSize * 4);  // one tile
    ShownView shown(QSize(1000, 1000));
    PdfView& view = shown.view;
    view.setScaleFactor(1.0);
    view.setDocument(*doc);
    shown.waitForFrame();
    EXPECT_GT(PdfTileCache::forDocument(*doc)->bytes(), PdfTileCache::kTileSize * PdfTileCache::kTileSize * 4);
}

// An annotation of another program taken off the page (as the first edit of its markup does)
// renders again only where it was, within the tiles it reached; put back, it shows again. Each
// time the view shows what a new view of the page shows, the half-clear green square over it and
// the line across it included.
TEST(PdfViewRendering, AForeignAnnotationTakenOffRendersAgainOnlyTheTilesItReached) {
    // At scale 1 the red square lies in the first row of tiles, the blue one in the second;
    // the green one, half over the red one, in the first.
    auto bytesWith = [](const QByteArray& annots) {
        PageSpec spec;
        spec.content = "0 0 0 RG 2 w 0 400 m 612 400 l S 0 650 m 612 650 l S";
        spec.extra = "/Annots [" + annots + "]";
        const QByteArray form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100]";
        return canvastest::pagesPdf(
            {spec}, {"<< /Type /Annot /Subtype /Square /Rect [100 600 200 700] /AP << /N 6 0 R >> >>",
                     pdftest::stream(form, "1 0 0 rg 0 0 100 100 re f"),
                     "<< /Type /Annot /Subtype /Square /Rect [100 50 200 150] /AP << /N 8 0 R >> >>",
                     pdftest::stream(form, "0 0 1 rg 0 0 100 100 re f"),
                     "<< /Type /Annot /Subtype /Square /Rect [150 650 250 750] /AP << /N 10 0 R >> >>",
                     pdftest::stream(form + " /Group << /S /Transparency >> /Resources << /ExtGState << /GS0 "
                                            "<< /CA .5 /ca .5 >> >> >>",
                                     "/GS0 gs 0 1 0 rg 10 10 80 80 re f")});
    };
    const QByteArray both = bytesWith("5 0 R 9 0 R 7 0 R");
    std::optional<PdfDocument> doc = PdfDocument::openData(both);
    ASSERT_TRUE(doc);
    ShownView shown(QSize(700, 850));
    PdfView& view = shown.view;
    view.setScaleFactor(1.0);
    view.setDocument(*doc);
    std::atomic<int> renders{0};
    view.setRenderHookForTesting([&] { ++renders; });
    shown.waitForFrame();
    ASSERT_GE(renders.load(), 2);

    // What a new view of its own document shows.
    auto freshView = [&](const QByteArray& bytes) {
        std::optional<PdfDocument> again = PdfDocument::openData(bytes);
        EXPECT_TRUE(again);
        ShownView fresh(QSize(700, 850));
        fresh.view.setScaleFactor(1.0);
        fresh.view.setDocument(*again);
        fresh.waitForFrame();
        return fresh.grab();
    };
    PdfPage page = *doc->page(0);
    const PdfAnnotation red = page.annotations().at(0);
    // Put back, it comes last on the page, and no tile drew it there: both rows render again.
    // The rows the red square may change at scale 1: device y 92 to 192, and two more around.
    const int redTop = 792 - 700 - 2;
    const int redBottom = 792 - 600 + 2;
    const struct {
        const char* what;
        std::function<bool()> change;
        QByteArray shows;
        int renders;
        bool onlyWhereRedWas;
    } steps[] = {
        {"taken off", [&] { return page.removeAnnotation(red); }, bytesWith("9 0 R 7 0 R"), 1, true},
        {"put back", [&] { return page.addAnnotation(red); }, bytesWith("9 0 R 7 0 R 5 0 R"), 2, false},
    };
    std::mutex bandsMutex;
    std::vector<std::pair<int, int>> bands;
    PdfDocument::setBandHookForTesting([&](int top, int bottom) {
        std::lock_guard lock(bandsMutex);
        bands.emplace_back(top, bottom);
    });
    const auto resetHook = qScopeGuard([] { PdfDocument::setBandHookForTesting({}); });
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.change());
        renders = 0;
        {
            std::lock_guard lock(bandsMutex);
            bands.clear();
        }
        QSignalSpy frames(&view, &PdfView::frameComplete);
        view.refresh();
        // A frame may complete before the view learns of the change.
        while (renders.load() == 0 || !view.lastFrameComplete()) {
            ASSERT_TRUE(frames.wait(20000));
        }
        EXPECT_EQ(renders.load(), step.renders);
        std::vector<std::pair<int, int>> drawn;
        {
            std::lock_guard lock(bandsMutex);
            drawn = bands;
        }
        EXPECT_EQ(maxDifference(shown.grab(), freshView(step.shows)), 0);
        if (step.onlyWhereRedWas) {
            ASSERT_FALSE(drawn.empty());
            for (const auto& [top, bottom] : drawn) {
                EXPECT_GE(top, redTop);
                EXPECT_LE(bottom, redBottom);
            }
        }
    }
}
