/*
 * Checks the label that PdfDocument::pageLabel() gives each page from the catalogue's /PageLabels
 * tree. Each test writes PDF objects as text through labelled(), which opens them as a document in
 * memory. Most then compare the list labelsOf() collects with an expected one. Object numbers
 * follow from position, so references inside the label trees depend on the page count passed in.
 */
#include <gtest/gtest.h>

#include "pdf/PdfDocument.h"
#include "pdf/PdfTestFiles.h"

using namespace kestrin;

namespace {

// `pages` letter pages (objects 3, 4, ...) whose catalogue has /PageLabels `labels`; `extra`
// objects follow the pages.
PdfDocument labelled(int pages, const QByteArray& labels, const std::vector<QByteArray>& extra = {}) {
    QByteArray kids;
    // The page tree root is object 2 but its /Kids are known only after the loop, so an empty slot
    // holds its number.
    std::vector<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R /PageLabels " + labels + " >>", {}};
    for (int p = 0; p < pages; ++p) {
        kids += QByteArray::number(3 + p) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    // The first extra object gets number 3 + pages: 9 with six pages, 6 with three. Changing a
    // test's page count means renumbering its references.
    objects.insert(objects.end(), extra.begin(), extra.end());
    std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::buildPdf(objects));
    EXPECT_TRUE(doc);
    return *doc;
}

// Keeps no label (nullopt) apart from an empty label, which a range with an empty dictionary
// gives.
std::vector<std::optional<QString>> labelsOf(const PdfDocument& doc) {
    std::vector<std::optional<QString>> labels;
    for (int p = 0; p < doc.pageCount(); ++p) {
        labels.push_back(doc.pageLabel(p));
    }
    return labels;
}

using Labels = std::vector<std::optional<QString>>;
const std::nullopt_t none = std::nullopt;

} // namespace

TEST(PdfPageLabel, RangesNumberTheirPagesInTheirStyleFromTheirStart) {
    // Front matter in lower roman, then "A-" prefixed decimals from 3, upper letters, upper
    // roman, a prefix alone, and a range with an empty dictionary.
    const PdfDocument doc = labelled(12, "<< /Nums [0 << /S /r >> 3 << /S /D /P (A-) /St 3 >> "
                                         "5 << /S /A /St 25 >> 8 << /S /R /St 4 >> 10 << /P (Cover) >> 11 << >>] >>");
    // A page's number is /St plus its distance from the range's key: page 7 in the range from 5 is
    // 25 + 2 = 27, hence AA.
    EXPECT_EQ(labelsOf(doc), (Labels{"i", "ii", "iii", "A-3", "A-4", "Y", "Z", "AA", "IV", "V", "Cover", ""}));
    EXPECT_EQ(doc.pageLabel(12), none);
    EXPECT_EQ(doc.pageLabel(-1), none);

    // Lower letters run on past z by repeating the letter.
    const PdfDocument letters = labelled(3, "<< /Nums [0 << /S /a /St 52 >>] >>");
    // 52 is the 26th letter in its second round, so zz; 53 starts the third round with aaa.
    EXPECT_EQ(labelsOf(letters), (Labels{"zz", "aaa", "bbb"}));
}

TEST(PdfPageLabel, PagesBeforeTheFirstRangeAndDocumentsWithoutLabelsHaveNone) {
    const PdfDocument late = labelled(4, "<< /Nums [2 << /S /D >>] >>");
    EXPECT_EQ(labelsOf(late), (Labels{none, none, "1", "2"}));

    std::optional<PdfDocument> plain = PdfDocument::createBlank();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->pageLabel(0), none);
}

TEST(PdfPageLabel, TreesWithKidsAreSearchedWholeInDepth) {
    // Root -> [9, 10]; 10 -> [11]. Keys out of order across the kids; /Limits that lie are ignored.
    const PdfDocument doc = labelled(
        6, "<< /Kids [9 0 R 10 0 R] >>",
        {
            "<< /Limits [0 1] /Nums [0 << /S /D /P (p) >> 4 << /S /R >>] >>",
            "<< /Limits [99 99] /Kids [11 0 R] >>",
            "<< /Nums [2 << /S /a >>] >>",
        });
    // The greatest key not above the page wins across the whole tree. Page 2 gets "a" from key 2
    // in object 11, although object 9 already offers key 0, which would give "p3".
    EXPECT_EQ(labelsOf(doc), (Labels{"p1", "p2", "a", "b", "I", "II"}));
}

TEST(PdfPageLabel, BrokenTreesGiveNoLabelAndNeverHang) {
    struct Case {
        const char* what;
        QByteArray labels;
        std::vector<QByteArray> extra;
        Labels expected;
    };
    // A bad pair is passed over, but a range with a bad value gives no label at all: with /St 0,
    // page 1 stays without one though counting on would reach 1. 9999 is nine Ms and CMXCIX, while
    // 99999 in letters would need 3847 of them and gives none.
    const Case cases[] = {
        {"a tree that is its own kid", "6 0 R", {"<< /Kids [6 0 R] /Nums [0 << /S /D >>] >>"}, {"1", "2", "3"}},
        {"two kids that point at each other", "<< /Kids [6 0 R] >>",
         {"<< /Kids [7 0 R] /Nums [1 << /S /r >>] >>", "<< /Kids [6 0 R] >>"}, {none, "i", "ii"}},
        {"PageLabels not a dictionary", "[0 << /S /D >>]", {}, {none, none, none}},
        {"Nums not an array", "<< /Nums << /S /D >> >>", {}, {none, none, none}},
        {"a key that is not an integer, and an odd count", "<< /Nums [(0) << /S /D >> 1 << /S /R >> 2] >>", {},
         {none, "I", "II"}},
        {"a range that is not a dictionary", "<< /Nums [0 /D 2 << /S /D >>] >>", {}, {none, none, "1"}},
        {"a style that is a string", "<< /Nums [0 << /S (D) >>] >>", {}, {none, none, none}},
        {"a prefix that is a name", "<< /Nums [0 << /S /D /P /A >>] >>", {}, {none, none, none}},
        {"a start that is a real", "<< /Nums [0 << /S /D /St 2.0 >>] >>", {}, {none, none, none}},
        {"a start below 1", "<< /Nums [0 << /S /D /St 0 >> 2 << /S /D /St -5 >>] >>", {}, {none, none, none}},
        {"an absurd start", "<< /Nums [0 << /S /D /St 9223372036854775807 >>] >>", {}, {none, none, none}},
        {"roman and letters far beyond any document", "<< /Nums [0 << /S /R /St 9999 >> 2 << /S /A /St 99999 >>] >>",
         {}, {"MMMMMMMMMCMXCIX", "MMMMMMMMMM", none}},
        {"an unknown style writes only the prefix", "<< /Nums [0 << /S /Q /P (x) >>] >>", {}, {"x", "x", "x"}},
        {"a negative key", "<< /Nums [-1 << /S /D >> 1 << /S /a >>] >>", {}, {none, "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(labelsOf(labelled(3, c.labels, c.extra)), c.expected);
    }
}

TEST(PdfPageLabel, ADeepChainOfKidsEndsWithoutLabel) {
    // 100 nested kids, the labels only at the bottom: deeper than the walk goes.
    std::vector<QByteArray> chain;
    for (int i = 0; i < 100; ++i) {
        chain.push_back("<< /Kids [" + QByteArray::number(5 + i) + " 0 R] >>");
    }
    // This is object 104, which the last link, object 103, points to. No object repeats, so only a
    // limit on depth ends the walk, not a check for loops.
    chain.push_back("<< /Nums [0 << /S /D >>] >>");
    EXPECT_EQ(labelsOf(labelled(1, "4 0 R", chain)), (Labels{none}));
}
