#pragma once

#include <QRectF>
#include <QSizeF>

#include <vector>

namespace kestrin {

// The markups shown on one page, in drawing order, with a grid over the page: a tile finds
// the few markups that meet it without looking at the thousand others. The markups themselves
// stay in the list the view was given; an entry names its place there.
//
// Areas are the page's device points: rotation applied, y down, origin at the shown page's
// top-left corner.
class PageMarkupIndex {
public:
    struct Entry {
        int markup = 0;  // place in the view's list
        QRectF bounds;  // what its drawing may touch, padded
        quint64 revision = 0;
    };

    PageMarkupIndex() = default;
    PageMarkupIndex(std::vector<Entry> entries, const QSizeF& pageSize);

    const std::vector<Entry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

    // The entries whose bounds meet `area`, as indices in drawing order (replaces `out`).
    void meeting(const QRectF& area, std::vector<int>& out) const;

private:
    int column(double x) const;
    int row(double y) const;

    std::vector<Entry> m_entries;
    double m_cell = 1;
    int m_columns = 0;
    int m_rows = 0;
    // Cell c holds m_members[m_starts[c] ..< m_starts[c + 1]], ascending.
    std::vector<int> m_starts;
    std::vector<int> m_members;
};

} // namespace kestrin
