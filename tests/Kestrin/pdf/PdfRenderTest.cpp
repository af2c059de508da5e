#include <gtest/gtest.h>

#include "TestData.h"
#include "canvas/CanvasTestFiles.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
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
