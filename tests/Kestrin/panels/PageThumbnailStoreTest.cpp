/*
 * Checks how the thumbnail store drops cached images and tracks renders in flight. Images and
 * renders are both keyed by text made of page and size, so one page can have several entries.
 * Generations, one per page and one for the document, grow on invalidation, which lets a caller
 * notice that an image it started on is out of date. Invalidating named pages touches only those,
 * while a full invalidation also forgets the renders in flight.
 */
#include "panels/PageThumbnailStore.h"

#include "pdf/PdfDocument.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

QImage picture() {
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    return image;
}

// Page p at two sizes, keyed as the grid will key them.
void fill(PageThumbnailStore& store, std::initializer_list<int> pages) {
    for (int p : pages) {
        store.insert(p, QStringLiteral("%1|72x93").arg(p), picture());
        store.insert(p, QStringLiteral("%1|48x62").arg(p), picture());
    }
}

// True if either size is left, so a false result proves that both are gone.
bool cached(const PageThumbnailStore& store, int page) {
    return store.cachedImage(QStringLiteral("%1|72x93").arg(page)) ||
           store.cachedImage(QStringLiteral("%1|48x62").arg(page));
}

TEST(PageThumbnailStoreTest, InvalidatingPagesDropsTheirThumbnailsAtEverySizeAndAdvancesTheirGenerations) {
    PageThumbnailStore store;
    fill(store, {0, 1, 2, 3});
    ASSERT_TRUE(store.beginRender(QStringLiteral("1|72x93")));
    const quint64 before[] = {store.generation(0), store.generation(1), store.generation(2), store.generation(3)};
    const quint64 documentBefore = store.documentGeneration();

    // Page 9 was never filled; naming it must do no harm to the others.
    store.invalidate({1, 3, 9});

    EXPECT_TRUE(cached(store, 0));
    EXPECT_FALSE(cached(store, 1));
    EXPECT_TRUE(cached(store, 2));
    EXPECT_FALSE(cached(store, 3));
    EXPECT_EQ(store.generation(0), before[0]);
    EXPECT_GT(store.generation(1), before[1]);
    EXPECT_EQ(store.generation(2), before[2]);
    EXPECT_GT(store.generation(3), before[3]);
    EXPECT_EQ(store.documentGeneration(), documentBefore);
    // Renders in flight are only forgotten by a full invalidation.
    EXPECT_TRUE(store.isRendering(QStringLiteral("1|72x93")));
}

TEST(PageThumbnailStoreTest, AFullInvalidationDropsEverythingAndForgetsRendersInFlight) {
    // An empty page list, clear() and a different document must all have the same full effect.
    const std::function<void(PageThumbnailStore&)> full[] = {
        [](PageThumbnailStore& s) { s.invalidate({}); },
        [](PageThumbnailStore& s) { s.clear(); },
        [](PageThumbnailStore& s) { s.configure(*PdfDocument::createBlank()); },
    };
    for (const auto& invalidate : full) {
        PageThumbnailStore store;
        fill(store, {0, 5});
        store.invalidate({5}); // page 5's own generation is now ahead of the document's
        fill(store, {5});
        ASSERT_TRUE(store.beginRender(QStringLiteral("0|72x93")));
        const quint64 page0 = store.generation(0);
        const quint64 page5 = store.generation(5);
        const quint64 document = store.documentGeneration();

        invalidate(store);

        EXPECT_FALSE(cached(store, 0));
        EXPECT_FALSE(cached(store, 5));
        EXPECT_FALSE(store.isRendering(QStringLiteral("0|72x93")));
        // The key can be claimed again at once, without endRender() for the forgotten render.
        EXPECT_TRUE(store.beginRender(QStringLiteral("0|72x93")));
        EXPECT_GT(store.documentGeneration(), document);
        EXPECT_GT(store.generation(0), page0);
        // Page 5 must pass its own earlier value, not just the document's. With the document at 1
        // and page 5 at 2, moving both to 2 would leave page 5 unchanged.
        EXPECT_GT(store.generation(5), page5);
    }
}

TEST(PageThumbnailStoreTest, ConfiguringWithItsOwnDocumentKeepsEverythingAndHoldsItWeakly) {
    PageThumbnailStore store;
    EXPECT_FALSE(store.document());
    {
        // The document lives only in this block, so the check after it shows that the store does
        // not keep it alive.
        const PdfDocument document = *PdfDocument::createBlank();
        store.configure(document);
        fill(store, {0});
        ASSERT_TRUE(store.beginRender(QStringLiteral("0|72x93")));
        const quint64 generation = store.documentGeneration();

        store.configure(document);

        EXPECT_TRUE(cached(store, 0));
        EXPECT_TRUE(store.isRendering(QStringLiteral("0|72x93")));
        EXPECT_EQ(store.documentGeneration(), generation);
        EXPECT_TRUE(store.document() && *store.document() == document);
    }
    EXPECT_FALSE(store.document());
}

TEST(PageThumbnailStoreTest, ARenderInFlightIsStartedOnce) {
    PageThumbnailStore store;
    EXPECT_TRUE(store.beginRender(QStringLiteral("2|72x93")));
    EXPECT_FALSE(store.beginRender(QStringLiteral("2|72x93")));
    // Another size of the same page is a separate render with its own key.
    EXPECT_TRUE(store.beginRender(QStringLiteral("2|48x62")));
    store.endRender(QStringLiteral("2|72x93"));
    EXPECT_TRUE(store.beginRender(QStringLiteral("2|72x93")));
}

} // namespace
} // namespace kestrin
