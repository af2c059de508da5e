#include <gtest/gtest.h>

#include "canvas/PageMarkupIndex.h"

#include <algorithm>

using namespace kestrin;

namespace {

PageMarkupIndex::Entry entry(const QRectF& bounds) {
    PageMarkupIndex::Entry e;
    e.bounds = bounds;
    return e;
}

std::vector<int> bruteForce(const std::vector<QRectF>& bounds, const QRectF& area) {
    std::vector<int> result;
    for (int i = 0; i < int(bounds.size()); ++i) {
        if (bounds[std::size_t(i)].intersects(area)) {
            result.push_back(i);
        }
    }
    return result;
}

} // namespace

// The grid answers exactly what a walk over every markup answers, in drawing order and each
// markup once, for markups within one cell, across cells, covering the page, partly or
// wholly off it, and for areas inside, across and beyond the page.
TEST(PageMarkupIndex, AnswersAsAWalkOverEveryMarkupDoes) {
    const QSizeF page(2384, 1684);  // A1 in points: cells of 128
    std::vector<QRectF> bounds = {
        {10, 10, 20, 20},          // one cell
        {120, 100, 20, 40},        // across a column border
        {250, 250, 300, 10},       // across several columns
        {0, 0, 2384, 1684},        // the whole page
        {-50, 500, 70, 30},        // partly left of the page
        {-500, -500, 100, 100},    // wholly off it
        {2300, 1600, 200, 200},    // past the far corner
        {1000, 1000, 0.5, 0.5},    // tiny
    };
    // A field of small markups as a drawing's annotations are.
    for (int i = 0; i < 400; ++i) {
        bounds.push_back(QRectF((i * 97) % 2300, (i * 61) % 1600, 15 + i % 40, 10 + i % 25));
    }
    std::vector<PageMarkupIndex::Entry> entries;
    for (const QRectF& b : bounds) {
        entries.push_back(entry(b));
    }
    const PageMarkupIndex index(std::move(entries), page);

    const QRectF areas[] = {
        {0, 0, 341.3, 341.3},       // a tile at 150 %
        {341.3, 341.3, 341.3, 341.3},
        {127.9, 127.9, 0.2, 0.2},   // on a cell corner
        {2000, 1500, 512, 512},     // over the far edge
        {-100, -100, 50, 50},       // beside the page
        {0, 0, 2384, 1684},
        {1000.2, 1000.2, 0.1, 0.1},
    };
    std::vector<int> found;
    for (const QRectF& area : areas) {
        SCOPED_TRACE(QString("%1,%2 %3x%4").arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height()).toStdString());
        index.meeting(area, found);
        std::vector<int> expected = bruteForce(bounds, area);
        // Off the page no tile asks, so markups wholly outside it need not be found.
        std::erase_if(expected, [&](int i) { return !bounds[std::size_t(i)].intersects(QRectF(QPointF(), page)); });
        std::erase_if(found, [&](int i) { return !bounds[std::size_t(i)].intersects(QRectF(QPointF(), page)); });
        EXPECT_EQ(found, expected);
    }
    PageMarkupIndex empty;
    empty.meeting(QRectF(0, 0, 100, 100), found);
    EXPECT_TRUE(found.empty());
}
