/*
 * Checks text search, line rectangles and point-to-point text ranges against small PDFs built in
 * memory, so no file on disk is involved. Most tests take a fresh copy of the same two-page
 * document, while the last one builds its own page with two columns. Expected x positions are
 * computed from Helvetica advance widths and expected y positions from the baselines in the
 * content streams, all in PDF user space, where y grows upwards. A change to a string, font size
 * or Td offset in the shared document therefore has to be carried into the width constants and the
 * points used by the tests.
 */
#include <gtest/gtest.h>

#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfTestFiles.h"

using namespace kestrin;

namespace {

// Page 0: "Hello World" on baseline 700 and "Second line here" on baseline 660, Helvetica 24,
// from x = 72. Page 1: "hello again" on baseline 400.
PdfDocument textDocument() {
    // The %1 stands for the object number of the page's content stream. Numbers follow list
    // position in buildPdf, so the font must stay fifth and the two streams sixth and seventh.
    // QByteArray::replace edits in place, hence the copy made for each page.
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                            "/Resources << /Font << /F1 5 0 R >> >> /Contents %1 0 R >>";
    std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        QByteArray(page).replace("%1", "6"),
        QByteArray(page).replace("%1", "7"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        pdftest::stream("", "BT /F1 24 Tf 72 700 Td (Hello World) Tj 0 -40 Td (Second line here) Tj ET"),
        pdftest::stream("", "BT /F1 24 Tf 72 400 Td (hello again) Tj ET"),
    }));
    EXPECT_TRUE(doc);
    return *doc;
}

// The glyphs of a 24-point line with baseline b lie within b - 8 .. b + 27.
void expectOnLine(const QRectF& r, double baseline, double left, double right) {
    EXPECT_NEAR(r.left(), left, 0.5);
    EXPECT_NEAR(r.right(), right, 0.5);
    // With y growing upwards, QRectF's top() is the smaller y and so the lower edge on the page;
    // bottom() is the upper edge.
    EXPECT_GE(r.top(), baseline - 8);
    EXPECT_LE(r.bottom(), baseline + 27);
    // The bounds above would also accept a flat rectangle, so a minimum height is required too.
    EXPECT_GT(r.height(), 12);
}

// Helvetica advance widths (per 1000) times 24 points: "Hello" 2278, "hello" 2112, a space 278,
// "World" 2611, "Second" 3391.
constexpr double kHello = 2278 * 0.024;
constexpr double kLowerHello = 2112 * 0.024;
// 72 + 2556 * 0.024 = 133.344; adding kWorld (62.664) puts the end of the first line at 196.008.
constexpr double kWorldLeft = 72 + (2278 + 278) * 0.024;
constexpr double kWorld = 2611 * 0.024;
constexpr double kSecond = 3391 * 0.024;

} // namespace

TEST(PdfText, SearchFindsEveryOccurrenceInPageOrderIgnoringCase) {
    PdfDocument doc = textDocument();
    std::vector<PdfTextHit> hits = doc.search(QStringLiteral("HELLO"));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].pageIndex, 0);
    // The hit carries the text as it stands on the page, not in the case of the query.
    EXPECT_EQ(hits[0].text, QStringLiteral("Hello"));
    ASSERT_EQ(hits[0].rects.size(), 1u);
    expectOnLine(hits[0].rects[0], 700, 72, 72 + kHello);
    EXPECT_EQ(hits[1].pageIndex, 1);
    EXPECT_EQ(hits[1].text, QStringLiteral("hello"));
    expectOnLine(hits[1].bounds(), 400, 72, 72 + kLowerHello);

    EXPECT_EQ(doc.search(QStringLiteral("hello"), 1).size(), 1u);
    EXPECT_TRUE(doc.search(QString()).empty());
    EXPECT_TRUE(doc.search(QStringLiteral("absent")).empty());
    EXPECT_EQ(doc.search(QStringLiteral("e")).size(), 6u);  // Hello, Second, line, here (2), hello
}

TEST(PdfText, AMatchAcrossLinesHasOneRectanglePerLine) {
    PdfDocument doc = textDocument();
    // The content stream holds no newline, only a Td move between the two strings; the query
    // matches the line break that text extraction puts there.
    std::vector<PdfTextHit> hits = doc.search(QStringLiteral("world\nsecond"));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].text, QStringLiteral("World\nSecond"));
    ASSERT_EQ(hits[0].rects.size(), 2u);
    expectOnLine(hits[0].rects[0], 700, kWorldLeft, kWorldLeft + kWorld);
    expectOnLine(hits[0].rects[1], 660, 72, 72 + kSecond);
}

TEST(PdfText, LineRectanglesCoverTheCharactersUnderTheRectangle) {
    PdfDocument doc = textDocument();
    PdfPage page = *doc.page(0);
    // Over both lines, from the middle of "World" rightwards.
    std::vector<QRectF> rects = page.textLineRects(QRectF(QPointF(170, 650), QPointF(500, 710)));
    ASSERT_EQ(rects.size(), 2u);
    // x = 170 falls inside the "r" of "World", which starts near 169.3, so the rectangle begins at
    // that character's left edge rather than at 170 or at the start of the word.
    EXPECT_LT(rects[0].left(), 171);
    EXPECT_GT(rects[0].left(), kWorldLeft);
    EXPECT_NEAR(rects[0].right(), kWorldLeft + kWorld, 0.5);
    EXPECT_GT(rects[0].center().y(), rects[1].center().y());  // reading order: top line first
    // "Second" ends at 153.4 and "line" starts just past 160, so this bound shows that neither the
    // first word nor the space after it is included.
    EXPECT_GT(rects[1].left(), 160);

    EXPECT_TRUE(page.textLineRects(QRectF(300, 100, 100, 100)).empty());
    // Rotation changes what the page shows, not where its text is in user space.
    page.setRotation(90);
    std::vector<QRectF> turned = page.textLineRects(QRectF(QPointF(170, 650), QPointF(500, 710)));
    // Stops the test on a mismatch, since the loop indexes both vectors by the same i.
    ASSERT_EQ(turned.size(), rects.size());
    for (std::size_t i = 0; i < rects.size(); ++i) {
        EXPECT_NEAR(turned[i].left(), rects[i].left(), 0.01);
        EXPECT_NEAR(turned[i].top(), rects[i].top(), 0.01);
        EXPECT_NEAR(turned[i].width(), rects[i].width(), 0.01);
        EXPECT_NEAR(turned[i].height(), rects[i].height(), 0.01);
    }
}

TEST(PdfText, TextBetweenTwoPointsRunsInReadingOrderFromGapToGap) {
    PdfDocument doc = textDocument();
    const PdfPage page = *doc.page(0);
    struct Case {
        const char* name;
        QPointF from;
        QPointF to;
        QString text;
    };
    // 72 + 81.384 + 2 = 155.384, while the space runs from 153.384 to 160.056 with its middle at
    // 156.72. The point thus resolves to the gap before the space, and the expected text has no
    // trailing blank.
    const double afterSecond = 72 + kSecond + 2;  // on the space after "Second", left of its middle
    // A point resolves to the gap on the nearer side of a character. In the " " case, 124.7 is in
    // the right half of the "o" ending at 126.7, and 136.3 is in the left half of "W", leaving
    // just the space between them. Points past either end of a line resolve to that end.
    const Case cases[] = {
        {"left of the first line to after a word on the second", {60, 708}, {afterSecond, 668},
         QStringLiteral("Hello World\nSecond")},
        {"the same backwards", {afterSecond, 668}, {60, 708}, QStringLiteral("Hello World\nSecond")},
        {"right halves count as after the character", {72 + kHello - 2, 708}, {kWorldLeft + 3, 708},
         QStringLiteral(" ")},
        {"within one word", {kWorldLeft + 3, 708}, {kWorldLeft + kWorld + 40, 708}, QStringLiteral("World")},
        {"one gap", {60, 708}, {65, 706}, QString()},
        {"the end of a line to the start of the next", {500, 708}, {60, 668}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PdfTextRange range = page.textBetween(c.from, c.to);
        EXPECT_EQ(range.text, c.text);
        // One rectangle per line, so one more than the line breaks; empty text needs its own
        // branch because the sum would give 1 instead of 0.
        EXPECT_EQ(range.lineRects.size(), std::size_t(c.text.isEmpty() ? 0 : c.text.count(u'\n') + 1));
    }
    const PdfTextRange two = page.textBetween({60, 708}, {afterSecond, 668});
    ASSERT_EQ(two.lineRects.size(), 2u);
    expectOnLine(two.lineRects[0], 700, 72, kWorldLeft + kWorld);
    expectOnLine(two.lineRects[1], 660, 72, 72 + kSecond);
}

TEST(PdfText, APointBesideAColumnStaysWithItNotWithALevelLineAcrossThePage) {
    // Two 12-point lines on the left (baselines 500 and 460) and one on the right at 480, whose
    // band holds the gap between the left ones.
    std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        "/Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        pdftest::stream("", "BT /F1 12 Tf 72 500 Td (Upper left) Tj 0 -40 Td (Lower left) Tj ET "
                            "BT /F1 12 Tf 400 480 Td (Far right) Tj ET"),
    }));
    ASSERT_TRUE(doc);
    const PdfPage page = *doc->page(0);
    struct Case {
        const char* name;
        QPointF from;
        QPointF to;
        QString text;
    };
    // At y = 480 the point is level with "Far right" but must resolve to "Lower left", the nearer
    // line of its own column. x = 60 then gives the gap before that line, adding nothing, not even
    // a line break, and x = 140 gives the gap after it, adding the whole line.
    const Case cases[] = {
        {"left of the gap, nearer the lower line", {60, 502}, {60, 480}, QStringLiteral("Upper left")},
        {"right of the gap, nearer the lower line", {60, 502}, {140, 480},
         QStringLiteral("Upper left\nLower left")},
        {"beyond the right line's start, level with it", {395, 482}, {500, 482}, QStringLiteral("Far right")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page.textBetween(c.from, c.to).text, c.text);
    }
}
