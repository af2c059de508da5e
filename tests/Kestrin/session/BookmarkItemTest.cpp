/*
 * Checks how BookmarkItem::fromOutline turns a PDF outline into the list of bookmarks. Most tests
 * build the outline tree by hand with entry(); the last reads one from a small PDF, so that
 * destinations are resolved too. Throughout, an absent title and an empty one are different: the
 * first gets a default name, while the second can cause the entry to be dropped. Ids come from
 * positions in the outline, not in the resulting list.
 */
#include <gtest/gtest.h>

#include "pdf/PdfDocument.h"
#include "pdf/PdfTestFiles.h"
#include "session/BookmarkItem.h"

using namespace kestrin;

namespace {

// A title of std::nullopt stands for an entry without a title, and QString() for one whose title
// is empty; the tests depend on keeping them apart.
PdfOutlineItem entry(std::optional<QString> title, std::optional<int> page = std::nullopt,
                     std::vector<PdfOutlineItem> children = {}) {
    PdfOutlineItem item;
    item.title = std::move(title);
    item.pageIndex = page;
    item.children = std::move(children);
    return item;
}

const QString kBookmark = QStringLiteral("Bookmark");

} // namespace

TEST(BookmarkItem, IdsArePathsOfChildIndices) {
    // The root has children, so it is only their container and yields no item of its own. Ids
    // start with its children: A is "0" and A2, the second child of A, is "0.1".
    const PdfOutlineItem root =
        entry(std::nullopt, std::nullopt,
              {entry(QStringLiteral("A"), 0, {entry(QStringLiteral("A1"), 1), entry(QStringLiteral("A2"), 2)}),
               entry(QStringLiteral("B"), 1)});
    const std::vector<BookmarkItem> items = BookmarkItem::fromOutline(root);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, QStringLiteral("0"));
    EXPECT_EQ(items[0].title, QStringLiteral("A"));
    EXPECT_EQ(items[0].pageIndex, 0);
    ASSERT_EQ(items[0].children.size(), 2u);
    EXPECT_EQ(items[0].children[0].id, QStringLiteral("0.0"));
    EXPECT_EQ(items[0].children[1].id, QStringLiteral("0.1"));
    EXPECT_EQ(items[0].children[1].title, QStringLiteral("A2"));
    EXPECT_EQ(items[1].id, QStringLiteral("1"));
    EXPECT_TRUE(items[1].children.empty());
}

TEST(BookmarkItem, ARootWithoutChildrenIsTheOnlyEntry) {
    EXPECT_TRUE(BookmarkItem::fromOutline(std::nullopt).empty());

    const std::vector<BookmarkItem> items = BookmarkItem::fromOutline(entry(QStringLiteral("Plan"), 0));
    ASSERT_EQ(items.size(), 1u);
    // A root that stands as an entry itself has no child index, so it gets a fixed id instead of a
    // path.
    EXPECT_EQ(items[0].id, QStringLiteral("root"));
    EXPECT_EQ(items[0].title, QStringLiteral("Plan"));

    // An outline dictionary without entries and without a title is still a "Bookmark".
    const std::vector<BookmarkItem> bare = BookmarkItem::fromOutline(entry(std::nullopt));
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].title, kBookmark);
    // With an empty title it leads nowhere and is dropped.
    EXPECT_TRUE(BookmarkItem::fromOutline(entry(QString())).empty());
}

TEST(BookmarkItem, MissingAndEmptyTitles) {
    struct Case {
        const char* what;
        PdfOutlineItem entry;
        std::optional<QString> title;  // absent: no item
    };
    // An empty title is kept, under the default name, if the entry has a page or a child that
    // survives. Children are therefore settled before their parent: an empty child with nowhere to
    // go does not save it. A missing title needs no such support, and a single space counts as a
    // title.
    const Case cases[] = {
        {"missing, nothing else", entry(std::nullopt), kBookmark},
        {"missing, a page", entry(std::nullopt, 2), kBookmark},
        {"empty, nothing else", entry(QString()), std::nullopt},
        {"empty, a page", entry(QString(), 0), kBookmark},
        {"empty, a child", entry(QString(), std::nullopt, {entry(QStringLiteral("C"))}), kBookmark},
        {"empty, only a child that is dropped itself", entry(QString(), std::nullopt, {entry(QString())}),
         std::nullopt},
        {"blank", entry(QStringLiteral(" ")), QStringLiteral(" ")},
    };
    for (const Case& c : cases) {
        // The entry under test comes first and a plain one follows, so a drop shows in the count
        // while the follower's id tells whether indices moved.
        const PdfOutlineItem root = entry(std::nullopt, std::nullopt, {c.entry, entry(QStringLiteral("Next"), 0)});
        const std::vector<BookmarkItem> items = BookmarkItem::fromOutline(root);
        ASSERT_EQ(items.size(), c.title ? 2u : 1u) << c.what;
        if (c.title) {
            EXPECT_EQ(items[0].title, *c.title) << c.what;
            EXPECT_EQ(items[0].id, QStringLiteral("0")) << c.what;
        }
        EXPECT_EQ(items.back().id, QStringLiteral("1")) << c.what << ": a dropped entry keeps its index in the ids";
    }
}

TEST(BookmarkItem, BuiltFromAFileOutlineWithPointsAndDestinationsOutsideTheDocument) {
    // Objects are numbered by their place in the list, from 1: the page is 3, the outline 4, its
    // entries 5 to 8 and the stray page 9.
    std::optional<PdfDocument> doc = PdfDocument::openData(pdftest::buildPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Type /Outlines /First 5 0 R /Last 8 0 R /Count 4 >>",
        "<< /Title (Plan) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /XYZ 100 650 0] >>",
        "<< /Title () /Parent 4 0 R /Prev 5 0 R /Next 7 0 R /Dest [7 /Fit] >>",  // page 8 of 1
        "<< /Title (Gone) /Parent 4 0 R /Prev 6 0 R /Next 8 0 R /Dest [9 0 R /XYZ 0 0 0] >>",
        "<< /Parent 4 0 R /Prev 7 0 R /Dest [3 0 R /Fit] >>",
        "<< /Type /Page /MediaBox [0 0 10 10] >>",  // not in the page tree
    }));
    ASSERT_TRUE(doc);
    const std::vector<BookmarkItem> items = BookmarkItem::fromOutline(doc->outlineRoot());
    ASSERT_EQ(items.size(), 3u) << "the empty title leading outside the document is dropped";
    // The /XYZ destination supplies both the page and the point (100, 650).
    EXPECT_EQ(items[0], (BookmarkItem{QStringLiteral("0"), QStringLiteral("Plan"), 0, ostrel::Vec2{100, 650}, {}}));
    // The id is "2" because the dropped entry still occupies index 1. The destination is a page
    // outside the tree, so page and point are both absent, but the title keeps the entry.
    EXPECT_EQ(items[1], (BookmarkItem{QStringLiteral("2"), QStringLiteral("Gone"), std::nullopt, std::nullopt, {}}));
    // /Fit names a page but no position, so the page is set and the point is not.
    EXPECT_EQ(items[2], (BookmarkItem{QStringLiteral("3"), kBookmark, 0, std::nullopt, {}}));
}
