#include <gtest/gtest.h>

#include "pdf/PdfDocument.h"
#include "pdf/PdfTestFiles.h"

using namespace kestrin;

namespace {

// Two pages (3 and 4; page 4 has crop box 0 0 500 600) and an outline:
//   "Chapter A" -> page 0 at XYZ (72, 700)
//     "Ä1" (UTF-16) -> named destination "named": page 1, FitH 500
//     (entry whose /Next points back at "Ä1": the chain stops)
//   untitled entry without destination
//   "Whole" -> page 1, Fit
//   "Elsewhere" -> a page dictionary that is not in the document, XYZ with null left
PdfDocument outlinedDocument(const QByteArray& outlines = "7 0 R") {
    std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines " + outlines +
            " /Names << /Dests << /Names [(named) [4 0 R /FitH 500]] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [0 0 500 600] >>",
        "<< /Type /Page /MediaBox [0 0 10 10] >>",  // 5: not in the page tree
        "<< /Type /Outlines /First 6 0 R >>",        // 6: an outline that is its own first entry
        "<< /Type /Outlines /First 8 0 R /Last 11 0 R /Count 4 >>",
        "<< /Title (Chapter A) /Parent 7 0 R /Next 10 0 R /First 9 0 R /Last 9 0 R "
        "/Dest [3 0 R /XYZ 72 700 0] >>",
        "<< /Title <FEFF00C40031> /Parent 8 0 R /Next 9 0 R /A << /S /GoTo /D (named) >> >>",
        "<< /Parent 7 0 R /Prev 8 0 R /Next 11 0 R >>",
        "<< /Title (Whole) /Parent 7 0 R /Prev 10 0 R /Next 12 0 R /Dest [4 0 R /Fit] >>",
        "<< /Title (Elsewhere) /Parent 7 0 R /Prev 11 0 R /Dest [5 0 R /XYZ null 300 0] >>",
    }));
    EXPECT_TRUE(doc);
    return *doc;
}

} // namespace

TEST(PdfOutline, ReadsTheTreeWithPagesAndPointsInUserSpace) {
    std::optional<PdfOutlineItem> root = outlinedDocument().outlineRoot();
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->title);
    EXPECT_FALSE(root->pageIndex);
    ASSERT_EQ(root->children.size(), 4u);

    const PdfOutlineItem& chapter = root->children[0];
    EXPECT_EQ(chapter.title, QStringLiteral("Chapter A"));
    EXPECT_EQ(chapter.pageIndex, 0);
    EXPECT_EQ(chapter.point, QPointF(72, 700));
    ASSERT_EQ(chapter.children.size(), 1u);  // the looping /Next ends the chain
    const PdfOutlineItem& named = chapter.children[0];
    EXPECT_EQ(named.title, QString::fromUtf16(u"\u00C41"));
    EXPECT_EQ(named.pageIndex, 1);
    EXPECT_EQ(named.point, QPointF(0, 500));  // FitH leaves x open: the crop box's left edge
    EXPECT_TRUE(named.children.empty());

    EXPECT_FALSE(root->children[1].title);
    EXPECT_FALSE(root->children[1].pageIndex);
    EXPECT_FALSE(root->children[1].point);

    EXPECT_EQ(root->children[2].title, QStringLiteral("Whole"));
    EXPECT_EQ(root->children[2].pageIndex, 1);
    EXPECT_FALSE(root->children[2].point);  // Fit names no position

    EXPECT_EQ(root->children[3].title, QStringLiteral("Elsewhere"));
    EXPECT_FALSE(root->children[3].pageIndex);
    EXPECT_FALSE(root->children[3].point);
}

TEST(PdfOutline, AbsentOrBrokenOutlinesGiveNoTree) {
    EXPECT_FALSE(outlinedDocument("null").outlineRoot());
    EXPECT_FALSE(outlinedDocument("42").outlineRoot());
    EXPECT_FALSE(PdfDocument::createBlank()->outlineRoot());
    // An outline whose first entry is its own root.
    std::optional<PdfOutlineItem> looped = outlinedDocument("6 0 R").outlineRoot();
    ASSERT_TRUE(looped);
    EXPECT_TRUE(looped->children.empty());
}

TEST(PdfOutline, TitlesTellAMissingTitleFromAnEmptyOne) {
    std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Outlines /First 5 0 R /Last 7 0 R /Count 3 >>",
        "<< /Title () /Parent 4 0 R /Next 6 0 R >>",
        "<< /Title 42 /Parent 4 0 R /Prev 5 0 R /Next 7 0 R >>",
        "<< /Title <FEFF> /Parent 4 0 R /Prev 6 0 R >>",
    }));
    ASSERT_TRUE(doc);
    std::optional<PdfOutlineItem> root = doc->outlineRoot();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->children.size(), 3u);
    EXPECT_EQ(root->children[0].title, QString());
    EXPECT_FALSE(root->children[1].title) << "a title that is not a text string counts as none";
    EXPECT_EQ(root->children[2].title, QString()) << "a byte-order mark alone is an empty text";
}
