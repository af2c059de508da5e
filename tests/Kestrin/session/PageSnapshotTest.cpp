/*
 * Renders small in-memory PDF pages through PageSnapshot and checks single pixels and sizes of the
 * result. A page with two black lines and a blue annotation comes from one helper, a red markup
 * from another, and each sampled pixel is sorted into a few ink classes so that slight colour
 * differences don't matter. Regions are given in page points with y upwards, while probes are
 * image pixels with y downwards, so the expected positions carry the page flip, the region's
 * corner and the scale of 2 pixels per point.
 */
#include <gtest/gtest.h>

#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"
#include "session/PageSnapshot.h"

#include "markup/MarkupSamples.h"

using namespace kestrin;
using ostrel::Rect2;

namespace {

// A letter page with a horizontal line at y = 400 and a vertical one at x = 300 (4 points wide),
// and a blue square annotation (object 6) around (480, 500).
PdfDocument linedPage(const QByteArray& rotate = {}) {
    std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::textPage(
        "0 0 0 RG 4 w 0 400 m 612 400 l S 300 0 m 300 792 l S", "/Annots [6 0 R] " + rotate,
        {"<< /Type /Annot /Subtype /Square /Rect [430 450 530 550] /C [0 0 1] /IC [0 0 1] /BS << /W 4 >> >>"}));
    EXPECT_TRUE(doc);
    return *doc;
}

// A red unfilled rectangle from (400, 600) to (500, 700), 4 points wide.
ostrel::Markup redRectangle() {
    // The sample's style is overridden so that the probes depend on known values: full opacity
    // keeps the stroke a pure red, and no fill lets the paper show through inside.
    ostrel::Markup m = ostrel::samples::sampleMarkup(ostrel::MarkupKind::rectangle);
    m.geometry = ostrel::MarkupGeometry::Rectangle{{400, 600, 100, 100}};
    m.style.stroke = ostrel::RGBA::red;
    m.style.fill = std::nullopt;
    m.style.lineWidth = 4;
    m.style.opacity = 1;
    return m;
}

enum class Ink { white, black, red, blue };

// The thresholds leave gaps between the classes on purpose: a mid grey of 0.5 in each channel fits
// none, so it fails the test here, even where white was expected and white is returned.
Ink inkAt(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    if (c.redF() > 0.8 && c.greenF() > 0.8 && c.blueF() > 0.8) {
        return Ink::white;
    }
    if (c.redF() < 0.3 && c.greenF() < 0.3 && c.blueF() < 0.3) {
        return Ink::black;
    }
    if (c.redF() > 0.8 && c.greenF() < 0.3 && c.blueF() < 0.3) {
        return Ink::red;
    }
    // Green isn't looked at, so this class is wider than the others; it only has to tell the
    // annotation from paper, lines and markup.
    if (c.redF() < 0.3 && c.blueF() > 0.7) {
        return Ink::blue;
    }
    ADD_FAILURE() << "unexpected colour " << c.name().toStdString() << " at " << x << ", " << y;
    return Ink::white;
}

struct Probe {
    const char* what;
    int x;  // image pixels
    int y;
    Ink ink;
};

// Spans x 250 to 550 and y 350 to 750, which holds both lines, the red rectangle and the
// annotation. At 2 pixels per point it gives 600 by 800 pixels.
const Rect2 kRegion{250, 350, 300, 400};

} // namespace

TEST(PageSnapshot, ShowsTheRegionAsThePageIsShownWithMarkupsOnTop) {
    // The skipped annotation must stay the last probe of each case, as the loop reads it again
    // through back(). Example, unrotated: the line at y = 400 is at device y 392, so its row is
    // (392 − 42) × 2 = 700.
    struct Case {
        const char* rotation;
        QByteArray rotate;
        QSize size;
        std::vector<Probe> probes;
    };
    // Unrotated: device (x, 792 − y), the region's device corner at (250, 42).
    // Rotated 90: device (y, x), the region's device corner at (350, 250).
    const Case cases[] = {
        {"0",
         {},
         {600, 800},
         {{"horizontal line", 20, 700, Ink::black},
          {"beside it", 20, 600, Ink::white},
          {"vertical line", 100, 100, Ink::black},
          {"markup's left edge", 300, 200, Ink::red},
          {"markup's inside", 400, 200, Ink::white},
          {"skipped annotation", 460, 500, Ink::white}}},
        {"90",
         "/Rotate 90",
         {800, 600},
         {{"horizontal line, now upright", 100, 20, Ink::black},
          {"beside it", 200, 20, Ink::white},
          {"vertical line, now across", 700, 100, Ink::black},
          {"markup's left edge, now at the top", 600, 300, Ink::red},
          {"markup's inside", 600, 400, Ink::white},
          {"skipped annotation", 300, 460, Ink::white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        // The document is a temporary that ends with this statement; the renders below work from
        // the page copy alone.
        const PdfPage page = *linedPage(c.rotate).page(0);
        const QImage image = PageSnapshot::render(page, kRegion, {6}, {redRectangle()}, std::nullopt);
        // Stops here on a wrong size, since the probes would otherwise read other places or fall
        // outside the image.
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image.devicePixelRatio(), 2.0);
        for (const Probe& p : c.probes) {
            EXPECT_EQ(inkAt(image, p.x, p.y), p.ink) << p.what;
        }
        const QImage withAnnotation = PageSnapshot::render(page, kRegion, {}, {}, std::nullopt);
        const Probe& annotation = c.probes.back();
        EXPECT_EQ(inkAt(withAnnotation, annotation.x, annotation.y), Ink::blue) << "annotations not skipped show";
    }
}

TEST(PageSnapshot, RegionsAreAtLeastOnePointASideAndOutsideThePageIsWhite) {
    const PdfPage page = *linedPage().page(0);
    // Width 0.5 and height 0 are both raised to 1 point, hence 2 by 2 pixels. The region from x =
    // 298 to 299 lies within the 4 point line, which covers 298 to 302.
    const QImage thin = PageSnapshot::render(page, {298, 100, 0.5, 0}, {}, {}, std::nullopt);
    EXPECT_EQ(thin.size(), QSize(2, 2));
    EXPECT_EQ(thin.deviceIndependentSize(), QSizeF(1, 1));
    EXPECT_EQ(inkAt(thin, 1, 1), Ink::black) << "on the vertical line";

    const QImage outside = PageSnapshot::render(page, {-500, -500, 50, 50}, {}, {}, std::nullopt);
    ASSERT_EQ(outside.size(), QSize(100, 100));
    EXPECT_EQ(inkAt(outside, 50, 50), Ink::white);

    // A region that isn't finite has no usable size and yields a null image, whether the bad value
    // is in the origin or in the extent.
    EXPECT_TRUE(PageSnapshot::render(page, {qQNaN(), 0, 10, 10}, {}, {}, std::nullopt).isNull());
    EXPECT_TRUE(PageSnapshot::render(page, {0, 0, qInf(), 10}, {}, {}, std::nullopt).isNull());
}

TEST(PageSnapshot, HugeRegionsAreScaledDownToTheCap) {
    const PdfPage page = *linedPage().page(0);
    // A drag at zoom 0.1 across 20,000 points.
    const QImage wide = PageSnapshot::render(page, {-10000, 395, 20000, 10}, {}, {}, std::nullopt);
    ASSERT_FALSE(wide.isNull());
    EXPECT_EQ(wide.width(), PageSnapshot::kMaxSide);
    EXPECT_EQ(wide.height(), 8);
    EXPECT_DOUBLE_EQ(wide.devicePixelRatio(), PageSnapshot::kMaxSide / 20000.0);
    EXPECT_NEAR(wide.deviceIndependentSize().width(), 20000, 1e-6) << "still the whole region, in points";
    // The horizontal line crosses the middle; x = 0 lies at 10,000 points in.
    const int column = int(10000 * wide.devicePixelRatio()) + 10;
    // Ten pixels past x = 0 is just inside the page's left edge. Row 4 of 8 falls near y = 400,
    // within the line's 398 to 402.
    EXPECT_EQ(inkAt(wide, column, 4), Ink::black);
    EXPECT_LE(qint64(wide.width()) * wide.height(), PageSnapshot::kMaxPixels);
}
