#pragma once

#include "markup/Markup.h"
#include "geometry/Rect2.h"
#include "geometry/Vec2.h"

#include <QList>

#include <optional>
#include <span>
#include <vector>

namespace ostrel {

// The markups of one page with, worked out once, the box each one's shape can be touched in
// and its drawing box. The pointer asks on every move which markup it is over; among
// thousands of markups nearly all are far away, and the boxes dismiss those with a few
// comparisons instead of a walk over their points (and a sine and cosine for turned ones).
// Answers exactly as MarkupHitTesting's topmost and intersecting do on the list it was made
// from. Holds copies of the markups: make a new one when the list changes.
class MarkupHitIndex {
public:
    MarkupHitIndex() = default;
    MarkupHitIndex(std::span<const Markup> markups, int pageIndex);

    int pageIndex() const { return m_pageIndex; }
    qsizetype size() const { return m_markups.size(); }

    // MarkupHitTesting::topmost(markups, pageIndex, point, tolerance).
    std::optional<Markup> topmost(const Vec2& point, double tolerance) const;
    // MarkupHitTesting::intersecting(markups, pageIndex, rect).
    QList<Markup> intersecting(const Rect2& rect) const;

private:
    // Where a point within `tolerance` of the shape can be, as a box about a centre:
    // |p - centre| <= half + (max(tolerance, 0) + pad) * grow on each axis (page space).
    struct Reach {
        Vec2 centre;
        Vec2 half;
        Vec2 grow;
        double pad = 0;
        bool always = false; // values that are not finite: the shape is tested every time
        bool never = false;  // a shape no point touches
    };

    static Reach reachOf(const Markup& markup);

    int m_pageIndex = 0;
    QList<Markup> m_markups; // the page's, in drawing order
    std::vector<Reach> m_reach;
    std::vector<Rect2> m_drawingBounds;
};

} // namespace ostrel
