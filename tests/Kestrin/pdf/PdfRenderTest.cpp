#include <gtest/gtest.h>

#include "TestData.h"
#include "annotations/ReaderComparison.h"
#include "canvas/CanvasTestFiles.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <numeric>
#include <thread>

using namespace kestrin;

namespace {

// A blank page with a square annotation whose appearance fills user rectangle
// (100, 100)-(200, 200) with `rgb`.
struct SquarePage {
    PdfDocument doc = *PdfDocument::createBlank();
    PdfPage page = *doc.page(0);
    PdfAnnotation square = *page.createAnnotation("Square");

    explicit SquarePage(const char* rgb = "1 0 0") { paint(rgb); }

    void paint(const char* rgb) {
        std::optional<PdfValue> form = doc.addStream(
            {{"Type", PdfValue::name("XObject")},
             {"Subtype", PdfValue::name("Form")},
             {"BBox", PdfValue::numbers({0, 0, 100, 100})}},
            QByteArray(rgb) + " rg 0 0 100 100 re f");
        ASSERT_TRUE(form);
        square.setValue("Rect", PdfValue::numbers({100, 100, 200, 200}));
        square.setValue("AP", PdfValue::dictionary({{"N", *form}}));
    }
    QImage render(const QSet<int>& skipped = {}) const { return page.render(1.0, page.pixelBounds(1.0), skipped); }
};

// Device pixel at scale 1 of a user-space point on an unrotated Letter page.
QRgb pixelAt(const QImage& image, double x, double y) {
    return image.pixel(static_cast<int>(x), static_cast<int>(792 - y));
}

} // namespace

TEST(PdfRender, GivesPremultipliedArgbOnWhite) {
    SquarePage p;
    const QImage image = p.render();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.size(), QSize(612, 792));
    EXPECT_EQ(pixelAt(image, 150, 150), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAt(image, 50, 50), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
}

TEST(PdfRender, SkippedAnnotationsLeaveOnlyTheirOwnAreaBlank) {
    SquarePage p;
    const QImage with = p.render();
    const QImage without = p.render({p.square.objectNumber()});
    EXPECT_EQ(pixelAt(without, 150, 150), qRgb(255, 255, 255));
    // Differences lie inside the annotation's rectangle (device 100..200, 592..692) only.
    int differing = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) != without.pixel(x, y)) {
                ++differing;
                EXPECT_TRUE(x >= 99 && x <= 200 && y >= 591 && y <= 692) << x << "," << y;
            }
        }
    }
    EXPECT_GE(differing, 100 * 100);
}

TEST(PdfRender, RegionsTileTheWholePage) {
    std::optional<PdfDocument> doc = PdfDocument::open(testDataPath("floor-plan-a3.pdf"));
    ASSERT_TRUE(doc);
    PdfPage page = *doc->page(0);
    const double scale = 0.37;
    const QRect all = page.pixelBounds(scale);
    const QImage whole = page.render(scale, all);
    ASSERT_FALSE(whole.isNull());
    const QRect regions[] = {QRect(0, 0, 100, 80), QRect(123, 45, 67, 89), all.adjusted(all.width() - 10, 0, 0, 0)};
    for (const QRect& r : regions) {
        EXPECT_EQ(page.render(scale, r), whole.copy(r)) << r.x() << "," << r.y();
    }
    // Outside the page is white, not garbage.
    const QImage beyond = page.render(scale, QRect(all.right() + 5, 0, 10, 10));
    EXPECT_EQ(beyond.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_TRUE(page.render(scale, QRect()).isNull());
    EXPECT_TRUE(page.render(-1, all).isNull());
    EXPECT_TRUE(page.render(scale, QRect(0, 0, 100000, 100000)).isNull());
}

TEST(PdfRender, KeptDisplayListsFollowEveryChangeTheyShow) {
    SquarePage p;
    const QSet<int> none;
    EXPECT_EQ(pixelAt(p.render(), 150, 150), qRgb(255, 0, 0));

    // A drawn annotation changes: the page is recorded again.
    p.paint("0 0 1");
    EXPECT_EQ(pixelAt(p.render(), 150, 150), qRgb(0, 0, 255));

    // Taken off and put back.
    p.page.removeAnnotation(p.square);
    EXPECT_EQ(pixelAt(p.render(), 150, 150), qRgb(255, 255, 255));
    p.page.addAnnotation(p.square);
    EXPECT_EQ(pixelAt(p.render(), 150, 150), qRgb(0, 0, 255));

    // Hidden by its flags.
    p.square.setValue("F", PdfValue::integer(2));
    EXPECT_EQ(pixelAt(p.render(), 150, 150), qRgb(255, 255, 255));
    p.square.removeValue("F");

    // A new annotation that is not skipped shows at once.
    PdfAnnotation other = *p.page.createAnnotation("Square");
    other.setValue("Rect", PdfValue::numbers({300, 300, 400, 400}));
    other.setValue("AP", *p.square.value("AP"));
    EXPECT_EQ(pixelAt(p.render(), 350, 350), qRgb(0, 0, 255));
    EXPECT_EQ(pixelAt(p.render({other.objectNumber()}), 350, 350), qRgb(255, 255, 255));

    // Rotation turns the page.
    p.page.setRotation(90);
    const QImage turned = p.render();
    EXPECT_EQ(turned.size(), QSize(792, 612));
}

TEST(PdfRender, OwnAnnotationsAreNeverDrawnNorRecordThePageAgain) {
    SquarePage p;
    EXPECT_EQ(pixelAt(p.render(), 150, 150), qRgb(255, 0, 0));
    const int recorded = p.doc.pageRecordings();

    // Made and written while the page is kept recorded, as the application makes its own: no
    // render draws it, asked to skip it or not, and the kept recording still shows the page.
    PdfAnnotation own = *p.page.createOwnAnnotation("Square");
    own.setValue("Rect", PdfValue::numbers({300, 300, 400, 400}));
    own.setValue("AP", *p.square.value("AP"));
    for (const QSet<int>& skipped : {QSet<int>(), QSet<int>{own.objectNumber()}}) {
        const QImage image = p.render(skipped);
        EXPECT_EQ(pixelAt(image, 350, 350), qRgb(255, 255, 255));
        EXPECT_EQ(pixelAt(image, 150, 150), qRgb(255, 0, 0));
        EXPECT_EQ(p.page.drawnAnnotations(skipped), std::vector<int>{p.square.objectNumber()});
    }
    EXPECT_EQ(p.doc.pageRecordings(), recorded);

    // Taken off and put back on the page, it stays the application's own.
    p.page.removeAnnotation(own);
    p.page.addAnnotation(own);
    EXPECT_EQ(pixelAt(p.render(), 350, 350), qRgb(255, 255, 255));
    EXPECT_EQ(p.doc.pageRecordings(), recorded);
}

TEST(PdfRender, AnAbortedRenderAnswersNothingAndKeepsNoRecording) {
    SquarePage p;
    PdfRenderCookie early;
    early.abort();
    EXPECT_TRUE(p.page.render(1.0, p.page.pixelBounds(1.0), {}, early).isNull());
    EXPECT_EQ(p.doc.pageRecordings(), 0);

    // A render through a cookie that is never aborted is the plain render.
    PdfRenderCookie cookie;
    const QImage image = p.page.render(1.0, QRect(90, 580, 120, 120), {}, cookie);
    EXPECT_EQ(image, p.page.render(1.0, QRect(90, 580, 120, 120)));
    EXPECT_EQ(cookie.drawnAnnotations(), std::vector<int>{p.square.objectNumber()});
    EXPECT_EQ(p.page.drawnAnnotations({}), std::vector<int>{p.square.objectNumber()});
    EXPECT_TRUE(p.page.drawnAnnotations({p.square.objectNumber()}).empty());
    EXPECT_EQ(p.doc.pageRecordings(), 1);
}

// MuPDF checks an abort only between paths, and one path of many vertices takes long to fill:
// an abortable render draws its rows in bands, every row once, and an abort between two bands
// ends it there.
TEST(PdfRender, AnAbortableRenderDrawsBandsOfRowsAndAnAbortEndsItBetweenTwo) {
    std::vector<std::pair<int, int>> bands;
    std::function<void()> afterBand;
    PdfDocument::setBandHookForTesting([&](int top, int bottom) {
        bands.emplace_back(top, bottom);
        afterBand();
    });
    const struct RemoveHook {
        ~RemoveHook() { PdfDocument::setBandHookForTesting({}); }
    } removeHook;

    const SquarePage light;
    PdfRenderCookie whole;
    afterBand = [] {};
    const QRect all = light.page.pixelBounds(1.0);
    EXPECT_EQ(light.page.render(1.0, all, {}, whole), light.render());
    ASSERT_GE(bands.size(), 2u);
    EXPECT_EQ(bands.front().first, all.top());
    EXPECT_EQ(bands.back().second, all.top() + all.height());
    for (std::size_t i = 1; i < bands.size(); ++i) {
        EXPECT_EQ(bands[i].first, bands[i - 1].second);
    }

    canvastest::PageSpec heavy;
    heavy.content = canvastest::starPolygon(100000);
    const std::optional<PdfDocument> doc = PdfDocument::openData(canvastest::pagesPdf({heavy}));
    ASSERT_TRUE(doc);
    const QRect tile(0, 384, 512, 256);  // from the middle of the polygon down
    PdfRenderCookie cookie;
    bands.clear();
    afterBand = [&] { cookie.abort(); };
    EXPECT_TRUE(doc->page(0)->render(1.0, tile, {}, cookie).isNull());
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].first, tile.top());
    EXPECT_LT(bands[0].second, tile.top() + tile.height());
}

// A document opened from a file records its pages from a second reading of the same bytes, so a
// heavy page never holds the document: what it shows must still follow every change, and the
// bytes must stay the ones opened even when a save renames another file over the path.
TEST(PdfRender, PagesOfAnOpenedFileRecordBesideTheDocumentAndFollowItsChanges) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("square.pdf"));
    ASSERT_TRUE(SquarePage("1 0 0").doc.save(path));
    PdfDocument doc = *PdfDocument::open(path);
    PdfPage page = *doc.page(0);
    PdfAnnotation square = page.annotations().at(0);
    auto render = [&](const QSet<int>& skipped = {}) { return page.render(1.0, page.pixelBounds(1.0), skipped); };

    std::atomic<int> sideRecordings{0};
    PdfDocument::setSideRecordingHookForTesting([&] { ++sideRecordings; });
    EXPECT_EQ(pixelAt(render(), 150, 150), qRgb(255, 0, 0));
    EXPECT_EQ(sideRecordings.load(), 1);

    // Another file renamed over the path changes nothing the document reads.
    const QString other = dir.filePath(QStringLiteral("other.pdf"));
    ASSERT_TRUE(PdfDocument::createBlank()->save(other));
    ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    page.setRotation(90);
    const QImage turned = render();
    ASSERT_EQ(turned.size(), QSize(792, 612));
    const QPoint centre = page.transform().map(QPointF(150, 150)).toPoint();
    EXPECT_EQ(turned.pixel(centre), qRgb(255, 0, 0));
    EXPECT_EQ(sideRecordings.load(), 2);
    page.setRotation(0);

    // The file's annotation edited, skipped, taken off and put back; a new one drawn.
    const std::optional<PdfValue> blue = doc.addStream({{"Type", PdfValue::name("XObject")},
                                                        {"Subtype", PdfValue::name("Form")},
                                                        {"BBox", PdfValue::numbers({0, 0, 100, 100})}},
                                                       "0 0 1 rg 0 0 100 100 re f");
    ASSERT_TRUE(blue);
    square.setValue("AP", PdfValue::dictionary({{"N", *blue}}));
    EXPECT_EQ(pixelAt(render(), 150, 150), qRgb(0, 0, 255));
    EXPECT_EQ(pixelAt(render({square.objectNumber()}), 150, 150), qRgb(255, 255, 255));
    page.removeAnnotation(square);
    EXPECT_EQ(pixelAt(render(), 150, 150), qRgb(255, 255, 255));
    page.addAnnotation(square);
    EXPECT_EQ(pixelAt(render(), 150, 150), qRgb(0, 0, 255));
    PdfAnnotation added = *page.createAnnotation("Square");
    added.setValue("Rect", PdfValue::numbers({300, 300, 400, 400}));
    added.setValue("AP", PdfValue::dictionary({{"N", *blue}}));
    EXPECT_EQ(pixelAt(render({square.objectNumber()}), 350, 350), qRgb(0, 0, 255));
    PdfDocument::setSideRecordingHookForTesting({});
}

// While a page records beside the document, another thread reads and edits the document
// without waiting for the recording, and its edit to what the page draws is not lost to the
// list recorded meanwhile.
TEST(PdfRender, ARecordingBesideTheDocumentLeavesItFree) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("square.pdf"));
    ASSERT_TRUE(SquarePage("1 0 0").doc.save(path));
    PdfDocument doc = *PdfDocument::openData(pdftest::readFile(path));
    PdfPage page = *doc.page(0);
    PdfAnnotation square = page.annotations().at(0);

    std::atomic<int> answered{0};
    std::atomic<int> stuck{0};
    PdfDocument::setSideRecordingHookForTesting([&] {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        std::thread([doc, square, done]() mutable {
            if (doc.pageCount() == 1 && square.setValue("F", PdfValue::integer(2))) {  // hidden
                done->set_value();
            }
        }).detach();
        // A document held by the recording would keep the other thread waiting for good.
        ++(finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready ? answered : stuck);
    });
    EXPECT_FALSE(page.render(1.0, page.pixelBounds(1.0)).isNull());
    PdfDocument::setSideRecordingHookForTesting({});
    EXPECT_EQ(answered.load(), 1);
    EXPECT_EQ(stuck.load(), 0);
    EXPECT_EQ(pixelAt(page.render(1.0, page.pixelBounds(1.0)), 150, 150), qRgb(255, 255, 255));
}

namespace {

// A page whose clip, transparency group with a soft mask, tiling pattern, shading and text
// each reach across the rows where strips of 512 pixels meet at scale 1600 / 792.
QByteArray stripCrossingPage() {
    canvastest::PageSpec page;
    page.content = "q 50 100 500 600 re W n 0 0 1 RG 3 w 60 110 m 540 690 l S 1 0 0 rg 100 260 200 60 re f Q\n"
                   "q /GS1 gs 0 0.5 0 rg 300 200 200 400 re f Q\n"
                   "q /Pattern cs /P1 scn 20 500 150 100 re f Q\n"
                   "q 400 520 150 50 re W n /Sh1 sh Q\n"
                   "BT /F1 40 Tf 60 270 Td (Strips) Tj ET\n"
                   "0 0.6 0 RG 0.5 w 10 538.6 m 600 538.6 l S\n";
    page.extra = "/Resources << /ExtGState << /GS1 5 0 R >> /Pattern << /P1 6 0 R >> /Shading << /Sh1 7 0 R >> "
                 "/Font << /F1 8 0 R >> >>";
    return canvastest::pagesPdf(
        {page},
        {"<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 9 0 R >> /ca 0.8 >>",
         pdftest::stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 /YStep 20 "
                         "/Resources << >>",
                         "0 0 1 rg 0 0 10 10 re f"),
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [400 0 550 0] /Function << /FunctionType 2 "
         "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
         pdftest::stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS "
                         "/DeviceGray >>",
                         "0.2 g 0 0 612 792 re f 1 g 320 250 150 300 re f")});
}

} // namespace

// The render that records a page at a scale splits it into strips of rows; rows within one strip
// then replay only its share. Every strip of these pages must give exactly the pixels the whole
// page gives there (a second opening, recorded at another scale, renders from the whole list).
TEST(PdfRender, RowsOfOneStripRenderAsTheWholePageDoes) {
    std::vector<int> replayed;
    PdfDocument::setStripHookForTesting([&](int strip) { replayed.push_back(strip); });
    const QByteArray made = stripCrossingPage();
    struct Case {
        const char* name;
        std::function<std::optional<PdfDocument>()> open;
    };
    const Case cases[] = {
        {"floor-plan-a3.pdf", [] { return PdfDocument::open(testDataPath("floor-plan-a3.pdf")); }},
        {"foreign-annotations.pdf", [] { return PdfDocument::open(testDataPath("foreign-annotations.pdf")); }},
        {"map-sheet.pdf", [] { return PdfDocument::open(testDataPath("map-sheet.pdf")); }},
        {"made", [&] { return PdfDocument::openData(made); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PdfDocument> stripped = c.open();
        const std::optional<PdfDocument> whole = c.open();
        ASSERT_TRUE(stripped && whole);
        const PdfPage a = *stripped->page(0);
        const PdfPage b = *whole->page(0);
        const double scale = 1600 / a.size().height();
        const QRect all = a.pixelBounds(scale);
        const int strips = (all.height() + PdfPage::kStripRows - 1) / PdfPage::kStripRows;
        ASSERT_GE(strips, 4);
        ASSERT_FALSE(b.render(scale / 2, b.pixelBounds(scale / 2)).isNull());
        replayed.clear();
        for (int i = 0; i < strips; ++i) {
            const QRect rows = QRect(0, i * PdfPage::kStripRows, all.width(), PdfPage::kStripRows) & all;
            const QImage fromStrip = a.render(scale, rows);
            const QImage fromWhole = b.render(scale, rows);
            ASSERT_FALSE(fromStrip.isNull());
            EXPECT_TRUE(fromStrip == fromWhole) << "strip " << i;
        }
        // The first render recorded the strips and took its own; every later one found its strip.
        std::vector<int> expected(std::size_t(strips), 0);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(replayed, expected);
        // Rows across two strips take the whole page.
        replayed.clear();
        EXPECT_FALSE(a.render(scale, QRect(0, PdfPage::kStripRows - 8, 64, 16)).isNull());
        EXPECT_TRUE(replayed.empty());
    }
    PdfDocument::setStripHookForTesting({});
}

namespace {

// A star of a million points filled, or stroked with a wide pen.
QByteArray millionPointStar(bool stroked) {
    QByteArray content = canvastest::starPolygon(1000000);
    if (stroked) {
        content.chop(2);
        content += "8 w 1 J 1 j S\n";
    }
    return content;
}

} // namespace

// MuPDF cannot stop inside one path, and one of a million points took minutes at a high zoom: an
// abort a tenth of a second into such a render ends it soon after, filled or stroked. The bound
// is generous for a loaded machine; before, the render did not return within a minute.
TEST(PdfRender, AnAbortEndsARenderInsideOnePathOfAMillionPoints) {
    using namespace std::chrono;
    for (const bool stroked : {false, true}) {
        canvastest::PageSpec heavy;
        heavy.content = millionPointStar(stroked);
        const std::optional<PdfDocument> doc = PdfDocument::openData(canvastest::pagesPdf({heavy}));
        ASSERT_TRUE(doc);
        const PdfPage page = *doc->page(0);
        PdfRenderCookie cookie;
        // At 800 %, the tiles of a row across the middle of the star.
        const QRect row(1024, 3072, 2048, 256);
        std::future<QImage> render = std::async(std::launch::async, [&] { return page.render(8.0, row, {}, cookie); });
        if (render.wait_for(milliseconds(100)) == std::future_status::ready) {
            continue; // done before the abort: nothing left to stop
        }
        const auto aborted = steady_clock::now();
        cookie.abort();
        EXPECT_EQ(render.wait_for(milliseconds(800)), std::future_status::ready) << (stroked ? "stroked" : "filled");
        const QImage image = render.get();
        const auto took = duration_cast<milliseconds>(steady_clock::now() - aborted).count();
        std::printf("%s star, abort answered in %lld ms\n", stroked ? "stroked" : "filled", (long long)took);
        EXPECT_TRUE(image.isNull());
    }
}

// What the draw device is given is cut to the pixels drawn: a tile drawn alone is the same as
// that part of a larger drawing, where far less of each long path was cut away.
TEST(PdfRender, ATileOfALongPathIsThePartOfTheLargerDrawing) {
    for (const bool stroked : {false, true}) {
        canvastest::PageSpec heavy;
        heavy.content = canvastest::starPolygon(20000);
        if (stroked) {
            heavy.content.chop(2);
            heavy.content += "3 w 0 J 0 j S\n";
        }
        const std::optional<PdfDocument> doc = PdfDocument::openData(canvastest::pagesPdf({heavy}));
        ASSERT_TRUE(doc);
        const PdfPage page = *doc->page(0);
        const QRect large(1536, 2048, 1536, 1024);
        const QRect tile(2048, 2560, 256, 256);
        const QImage whole = page.render(4.0, large);
        const QImage part = page.render(4.0, tile);
        ASSERT_FALSE(whole.isNull() || part.isNull());
        EXPECT_EQ(part, whole.copy(tile.translated(-large.topLeft()))) << (stroked ? "stroked" : "filled");
    }
}

namespace {

// A page of two lines under annotations of another program, each drawn from its own
// appearance: a red square over a green one, a blue highlight multiplied over a line, a hidden
// square, a square that keeps its orientation, a link, and a square without an appearance
// (MuPDF makes one). `without` leaves out annotations by object number.
QByteArray foreignAnnotationsPage(int rotate, const std::vector<int>& without = {}) {
    QByteArray annots;
    for (int number : {6, 8, 10, 12, 13, 14, 15}) {
        if (std::find(without.begin(), without.end(), number) == without.end()) {
            annots += QByteArray::number(number) + " 0 R ";
        }
    }
    const QByteArray form = "/Type /XObject /Subtype /Form ";
    return pdftest::textPage(
        "0 0 0 RG 4 w 0 400 m 612 400 l S 300 0 m 300 792 l S",
        "/Annots [" + annots + "] /Rotate " + QByteArray::number(rotate),
        {"<< /Type /Annot /Subtype /Square /Rect [100 500 300 700] /AP << /N 7 0 R >> >>",
         pdftest::stream(form + "/BBox [0 0 200 200]", "0 1 0 rg 0 0 200 200 re f"),
         "<< /Type /Annot /Subtype /Square /Rect [200 600 400 750] /AP << /N 9 0 R >> >>",
         pdftest::stream(form + "/BBox [0 0 200 150]", "1 0 0 rg 0 0 200 150 re f"),
         "<< /Type /Annot /Subtype /Highlight /Rect [50 380 500 420] /AP << /N 11 0 R >> >>",
         pdftest::stream(form + "/BBox [0 0 450 40] /Resources << /ExtGState << /M << /BM /Multiply >> >> >>",
                         "/M gs 0 0 1 rg 0 0 450 40 re f"),
         "<< /Type /Annot /Subtype /Square /F 2 /Rect [400 100 500 200] /AP << /N 7 0 R >> >>",
         "<< /Type /Annot /Subtype /Square /F 16 /Rect [50 50 150 150] /AP << /N 9 0 R >> >>",
         "<< /Type /Annot /Subtype /Link /Rect [300 300 350 350] /Border [0 0 0] >>",
         "<< /Type /Annot /Subtype /Square /Rect [450 450 550 550] /C [0 0 1] /IC [1 1 0] /BS << /W 4 >> >>"});
}

// What `mutool draw` shows of page 1 at 72 dpi, or a null image without mutool.
QImage mutoolDrawing(const QByteArray& pdf) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pdf"));
    const QString out = dir.filePath(QStringLiteral("out.png"));
    if (!pdftest::writeFile(in, pdf) ||
        !kestrin::testing::run(QStringLiteral("mutool"), {"draw", "-q", "-r", "72", "-o", out, in, "1"})) {
        return {};
    }
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// A page's annotations are recorded apart from its content, each on its own: together they draw
// exactly what MuPDF draws of the page, in the same order, and taking one off the page records
// nothing again yet shows the page without it. Opened from a file (recorded beside the
// document) and from bytes (recorded from the document itself), turned and not.
TEST(PdfRender, ForeignAnnotationsDrawAsMuPdfDrawsThemAndOneTakenOffRecordsNothingAgain) {
    constexpr int kRed = 8;
    for (const int rotate : {0, 90}) {
        const QByteArray bytes = foreignAnnotationsPage(rotate);
        const QImage expected = mutoolDrawing(bytes);
        if (expected.isNull()) {
            GTEST_SKIP() << "mutool is not installed";
        }
        const QImage expectedWithoutRed = mutoolDrawing(foreignAnnotationsPage(rotate, {kRed}));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("foreign.pdf"));
        ASSERT_TRUE(pdftest::writeFile(path, bytes));
        for (const bool fromFile : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "rotate " << rotate << (fromFile ? ", from a file" : ", from bytes"));
            const std::optional<PdfDocument> doc = fromFile ? PdfDocument::open(path) : PdfDocument::openData(bytes);
            ASSERT_TRUE(doc);
            PdfPage page = *doc->page(0);
            auto render = [&] { return page.render(1.0, page.pixelBounds(1.0)).convertToFormat(QImage::Format_RGB32); };
            EXPECT_TRUE(render() == expected);
            // A second render replays what the first recorded.
            const int recorded = doc->pageRecordings();
            EXPECT_TRUE(render() == expected);
            EXPECT_EQ(doc->pageRecordings(), recorded);

            const std::vector<PdfAnnotation> annotations = page.annotations();
            const auto red = std::find_if(annotations.begin(), annotations.end(),
                                          [](const PdfAnnotation& a) { return a.objectNumber() == kRed; });
            ASSERT_NE(red, annotations.end());
            ASSERT_TRUE(page.removeAnnotation(*red));
            EXPECT_TRUE(render() == expectedWithoutRed);
            EXPECT_EQ(doc->pageRecordings(), recorded);
            ASSERT_TRUE(page.addAnnotation(*red));
            EXPECT_TRUE(render() == expected);
        }
    }
}
