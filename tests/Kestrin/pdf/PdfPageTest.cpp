#include <gtest/gtest.h>

#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

#include <QTemporaryDir>

using namespace kestrin;

namespace {

// Pages with their boxes and rotation set (or inherited) in different ways.
QByteArray boxesFile() {
    return pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 500 400] /Rotate 90 >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [100 800 -50 0] /CropBox [0 100 80 900] /Rotate -90 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] /Rotate 100 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /CropBox [50 20 400 400] /Rotate 180 "
        "/UserUnit 2 >>",
    });
}

} // namespace

TEST(PdfPage, ReadsBoxesAndRotationAsTheFileSetsThem) {
    std::optional<PdfDocument> doc = PdfDocument::openData(boxesFile());
    ASSERT_TRUE(doc);
    struct Expect {
        QRectF media;
        QRectF crop;
        int rotation;
        QSizeF size;
    };
    const Expect expected[] = {
        {{0, 0, 500, 400}, {0, 0, 500, 400}, 90, {400, 500}},      // all inherited
        {{-50, 0, 150, 800}, {0, 100, 80, 700}, 270, {700, 80}},   // normalised, cropped
        {{0, 0, 612, 792}, {0, 0, 612, 792}, 90, {792, 612}},      // empty media box, 100 snaps to 90
        {{0, 0, 200, 100}, {50, 20, 150, 80}, 180, {300, 160}},    // user unit 2 scales the device size
    };
    for (int i = 0; i < 4; ++i) {
        PdfPage page = *doc->page(i);
        EXPECT_EQ(page.mediaBox(), expected[i].media) << i;
        EXPECT_EQ(page.cropBox(), expected[i].crop) << i;
        EXPECT_EQ(page.rotation(), expected[i].rotation) << i;
        EXPECT_EQ(page.size(), expected[i].size) << i;
    }
    EXPECT_EQ(doc->page(0)->value("MediaBox"), PdfValue::numbers({0, 0, 500, 400}));
    EXPECT_FALSE(doc->page(0)->value("Count"));  // only page attributes are inherited
}

TEST(PdfPage, TransformTakesUserSpaceToTheShownPage) {
    std::optional<PdfDocument> doc = PdfDocument::openData(boxesFile());
    ASSERT_TRUE(doc);
    // Page 1: crop box 0 100 80 700 turned a quarter anticlockwise (270 clockwise): user space's
    // top edge shows on the left, its bottom-left corner at the bottom right.
    PdfPage page = *doc->page(1);
    const QTransform t = page.transform();
    EXPECT_EQ(t.map(QPointF(0, 100)), QPointF(700, 80));
    EXPECT_EQ(t.map(QPointF(0, 800)), QPointF(0, 80));
    EXPECT_EQ(t.map(QPointF(80, 100)), QPointF(700, 0));
    // Unrotated page 0 of a blank document: y flips.
    PdfPage blank = *PdfDocument::createBlank()->page(0);
    EXPECT_EQ(blank.transform().map(QPointF(10, 20)), QPointF(10, 772));
    EXPECT_EQ(blank.pixelBounds(150.0 / 72), QRect(0, 0, 1275, 1650));
    EXPECT_TRUE(blank.pixelBounds(0).isEmpty());
    EXPECT_TRUE(blank.pixelBounds(std::numeric_limits<double>::infinity()).isEmpty());
}

TEST(PdfPage, RotationIsNormalisedSavedAndReadBack) {
    QTemporaryDir dir;
    std::optional<PdfDocument> doc = PdfDocument::openData(boxesFile());
    ASSERT_TRUE(doc);
    const struct {
        int set;
        int read;
    } cases[] = {{90, 90}, {-90, 270}, {450, 90}, {360, 0}, {179, 180}, {-1, 0}, {270, 270}, {INT_MIN, 270}};
    for (const auto& c : cases) {
        PdfPage page = *doc->page(0);
        ASSERT_TRUE(page.setRotation(c.set));
        EXPECT_EQ(page.rotation(), c.read) << c.set;
        ASSERT_TRUE(doc->save(dir.filePath(QStringLiteral("rotated.pdf"))));
        EXPECT_EQ(PdfDocument::open(dir.filePath(QStringLiteral("rotated.pdf")))->page(0)->rotation(), c.read)
            << c.set;
    }
    // Setting one page leaves the inherited rotation of its sisters alone.
    EXPECT_EQ(doc->page(2)->rotation(), 90);
}

TEST(PdfPage, ContentBoundsAreInUserSpaceWithStrokesAndClips) {
    struct Case {
        const char* content;
        QByteArray pageExtra;
        QRectF expected;
    };
    const Case cases[] = {
        {"0 0 1 rg 100 200 50 20 re f", "", {100, 200, 50, 20}},
        // MuPDF widens a round-joined stroke by its whole width on each side, a mitred one by
        // its miter limit times that: never too small.
        {"4 w 1 j 100 200 m 300 200 l 300 260 l S", "", {96, 196, 208, 68}},
        // The rotation and the media box origin do not move user space.
        {"100 200 50 20 re f", "/Rotate 90 /MediaBox [50 50 612 792]", {100, 200, 50, 20}},
        {"10 10 20 20 re W n 0 0 100 100 re f", "", {10, 10, 20, 20}},
        {"", "", {}},
        {"1 0 0 1 0 0 cm", "", {}},
    };
    for (const Case& c : cases) {
        std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::textPage(c.content, c.pageExtra));
        ASSERT_TRUE(doc) << c.content;
        const QRectF bounds = doc->page(0)->contentBounds();
        EXPECT_NEAR(bounds.left(), c.expected.left(), 0.01) << c.content;
        EXPECT_NEAR(bounds.bottom(), c.expected.bottom(), 0.01) << c.content;
        EXPECT_NEAR(bounds.width(), c.expected.width(), 0.01) << c.content;
        EXPECT_NEAR(bounds.height(), c.expected.height(), 0.01) << c.content;
    }
    // Text counts by its glyphs: inside the em box above the baseline, wider than nothing.
    std::optional<PdfDocument> text = PdfDocument::openData(pdftest::textPage("BT /F1 20 Tf 100 300 Td (Hello) Tj ET"));
    const QRectF glyphs = text->page(0)->contentBounds();
    EXPECT_GT(glyphs.width(), 40);
    EXPECT_GE(glyphs.top(), 300 - 20 * 0.25);
    EXPECT_LE(glyphs.bottom(), 300 + 20);
}

// pageFrames() reads every page's shown size and transform in one pass: it must give what each
// page gives on its own, for boxes set or inherited in every way, for pages MuPDF cannot lay out
// and for damaged page trees.
TEST(PdfPage, FramesOfAllPagesAreWhatEachPageGives) {
    const QByteArray broken[] = {
        // A box of the wrong type, and a page whose parents loop (MuPDF gives up on it).
        pdftest::buildPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox (wide) /Rotate 90 >>",
            "<< /Type /Page /Parent 6 0 R /Rotate 270 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [10 10 310 210] /CropBox [20 30 200 100] /UserUnit 3 >>",
            "<< /Parent 6 0 R >>",
        }),
        // A tree that claims more pages than it holds, and one that lists itself.
        pdftest::buildPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 9 /MediaBox [0 0 300 500] >>",
            "<< /Type /Page /Parent 2 0 R /Rotate 180 >>",
            "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 2 0 R] /Count 2 /Rotate 90 >>",
            "<< /Type /Page /Parent 4 0 R /CropBox [50 60 250 400] >>",
        }),
    };
    for (const QByteArray& file : {boxesFile(), broken[0], broken[1]}) {
        const std::optional<PdfDocument> doc = PdfDocument::openData(file);
        ASSERT_TRUE(doc);
        const std::vector<PdfDocument::PageFrame> frames = doc->pageFrames();
        ASSERT_EQ(int(frames.size()), doc->pageCount());
        for (int i = 0; i < doc->pageCount(); ++i) {
            const PdfPage page = *doc->page(i);
            EXPECT_EQ(frames[std::size_t(i)].size, page.size()) << i;
            EXPECT_EQ(frames[std::size_t(i)].transform, page.transform()) << i;
        }
    }
    // The damaged trees still give their pages: the looping parents lay out as US Letter.
    const std::vector<PdfDocument::PageFrame> frames = PdfDocument::openData(broken[0])->pageFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].size, QSizeF(792, 612));
    EXPECT_EQ(frames[1].size, QSizeF(612, 792));
    EXPECT_EQ(frames[2].size, QSizeF(540, 210));
    EXPECT_EQ(PdfDocument::openData(broken[1])->pageFrames().size(), 2u);
}
