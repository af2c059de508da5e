/*
 * Sorts the entries of a page into a uniform grid once, in the constructor, and then answers which
 * of them meet an area. The cells share one flat member array, with a second array for where each
 * cell starts. A query walks the cells under the area, tests the real bounds of what it finds
 * there and puts the result in drawing order.
 */
#include "canvas/PageMarkupIndex.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

// Cells of about a tile at 100 %, and never more than this many a side however large the page.
constexpr double kCellPoints = 128;
constexpr int kMaxCellsASide = 128;

} // namespace

PageMarkupIndex::PageMarkupIndex(std::vector<Entry> entries, const QSizeF& pageSize) : m_entries(std::move(entries)) {
    if (m_entries.empty()) {
        return;
    }
    // A page of 612 by 792 gets cells of 128, in 5 columns and 7 rows. One 32768 wide gets cells
    // of 256, which keeps it at 128 columns. The floor of 1 covers an empty page size.
    const double side = std::max({pageSize.width(), pageSize.height(), 1.0});
    m_cell = std::max(kCellPoints, side / kMaxCellsASide);
    m_columns = std::max(1, int(std::ceil(std::max(pageSize.width(), 1.0) / m_cell)));
    m_rows = std::max(1, int(std::ceil(std::max(pageSize.height(), 1.0) / m_cell)));
    const QRectF page(0, 0, m_columns * m_cell, m_rows * m_cell);

    // Counted first, then filled: one allocation for all cells.
    std::vector<int> counts(std::size_t(m_columns) * std::size_t(m_rows) + 1, 0);
    // Counting and filling both go through this, so they visit the same cells and the fill ends
    // where the counts said.
    auto forCells = [&](const QRectF& bounds, auto&& f) {
        if (!bounds.intersects(page)) {
            return;  // off the page: no tile shows it
        }
        const int c0 = column(bounds.left());
        const int c1 = column(bounds.right());
        const int r0 = row(bounds.top());
        const int r1 = row(bounds.bottom());
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                f(r * m_columns + c);
            }
        }
    };
    for (const Entry& e : m_entries) {
        forCells(e.bounds, [&](int cell) { ++counts[std::size_t(cell) + 1]; });
    }
    // Counts sit one slot after their cell, so the sums give starts: cells with 2, 0 and 1 members
    // turn 0, 2, 0, 1 into 0, 2, 2, 3.
    for (std::size_t i = 1; i < counts.size(); ++i) {
        counts[i] += counts[i - 1];
    }
    // Copied before the fill, which moves `counts` on as write positions.
    m_starts = counts;
    m_members.resize(std::size_t(counts.back()));
    for (int i = 0; i < int(m_entries.size()); ++i) {
        forCells(m_entries[std::size_t(i)].bounds, [&](int cell) { m_members[std::size_t(counts[std::size_t(cell)]++)] = i; });
    }
}

int PageMarkupIndex::column(double x) const {
    // Bounds that stick out past the page count for the cell at its edge.
    return std::clamp(int(std::floor(x / m_cell)), 0, m_columns - 1);
}

int PageMarkupIndex::row(double y) const {
    return std::clamp(int(std::floor(y / m_cell)), 0, m_rows - 1);
}

void PageMarkupIndex::meeting(const QRectF& area, std::vector<int>& out) const {
    out.clear();
    // Without entries there are no columns, and column() would clamp to an invalid range.
    if (m_entries.empty() || !area.intersects(QRectF(0, 0, m_columns * m_cell, m_rows * m_cell))) {
        return;
    }
    const int c0 = column(area.left());
    const int c1 = column(area.right());
    const int r0 = row(area.top());
    const int r1 = row(area.bottom());
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const std::size_t cell = std::size_t(r * m_columns + c);
            for (int k = m_starts[cell]; k < m_starts[cell + 1]; ++k) {
                const int i = m_members[std::size_t(k)];
                if (m_entries[std::size_t(i)].bounds.intersects(area)) {
                    out.push_back(i);
                }
            }
        }
    }
    // A single cell lists an entry once and in order; several cells can repeat it.
    if (c0 != c1 || r0 != r1) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
}

} // namespace kestrin
