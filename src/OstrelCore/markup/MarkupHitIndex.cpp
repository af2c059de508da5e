#include "markup/MarkupHitIndex.h"

#include "markup/MarkupHitTesting.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>

namespace ostrel {

namespace {

using G = MarkupGeometry;

struct Box {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool empty = true;

    void add(const Vec2& p) {
        if (empty) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            empty = false;
            return;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    void add(std::span<const Vec2> points) {
        for (const Vec2& p : points) {
            add(p);
        }
    }
    void add(const Rect2& r) {
        // Corners, so a negative width or height still counts both edges.
        add(Vec2{r.x, r.y});
        add(Vec2{r.x + r.width, r.y + r.height});
    }
};

bool finite(double v) {
    return std::isfinite(v);
}

bool finite(const Vec2& v) {
    return finite(v.x) && finite(v.y);
}

bool finite(std::span<const Vec2> points) {
    return std::all_of(points.begin(), points.end(), [](const Vec2& p) { return finite(p); });
}

bool finite(const Rect2& r) {
    return finite(r.x) && finite(r.y) && finite(r.width) && finite(r.height);
}

} // namespace

MarkupHitIndex::Reach MarkupHitIndex::reachOf(const Markup& markup) {
    // The tests and their reach, shape by shape, as MarkupHitTesting::hits makes them: a
    // tolerance t, t2 = t plus half the line width when that is positive.
    const double halfWidth = markup.style.lineWidth / 2;
    const double widthPad = halfWidth > 0 ? halfWidth : 0;
    Reach reach;
    Box box;
    Vec2 grow{1, 1};
    bool usable = true;
    double pad = widthPad;
    std::visit(
        [&](const auto& shape) {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, G::Stroke> || std::is_same_v<T, G::Path>) {
                // Near a segment or inside the polygon: within the points' box.
                reach.never = shape.points.isEmpty();
                usable = finite(shape.points);
                box.add(shape.points);
            } else if constexpr (std::is_same_v<T, G::Quads>) {
                reach.never = shape.rects.isEmpty();
                for (const Rect2& r : shape.rects) {
                    usable = usable && finite(r);
                    box.add(r);
                }
            } else if constexpr (std::is_same_v<T, G::Text>) {
                // The box, or the leader from the tip to the box's centre.
                usable = finite(shape.rect) && (!shape.calloutTip || finite(*shape.calloutTip));
                box.add(shape.rect);
                if (shape.calloutTip) {
                    box.add(*shape.calloutTip);
                }
            } else if constexpr (std::is_same_v<T, G::Ellipse>) {
                // Within a band of t2 / min(a, b) about the unit circle of the ellipse's own
                // axes: a flat ellipse is caught far along its long axis.
                const double a = shape.rect.width / 2;
                const double b = shape.rect.height / 2;
                reach.never = !(a > 1e-9) || !(b > 1e-9);
                usable = finite(shape.rect);
                box.add(shape.rect);
                if (!reach.never && usable) {
                    const double shortest = std::min(a, b);
                    grow = {a / shortest, b / shortest};
                }
            } else if constexpr (std::is_same_v<T, G::Rectangle> || std::is_same_v<T, G::Cloud>) {
                usable = finite(shape.rect);
                box.add(shape.rect);
            } else if constexpr (std::is_same_v<T, G::Cumulus>) {
                // The text box, the outline, and the leader from the outline to the box.
                usable = finite(shape.points) && finite(shape.textRect);
                box.add(shape.points);
                box.add(shape.textRect);
            } else if constexpr (std::is_same_v<T, G::Line>) {
                usable = finite(shape.start) && finite(shape.end);
                box.add(shape.start);
                box.add(shape.end);
            } else {
                static_assert(std::is_same_v<T, G::Count>);
                // Within t + 12 of the marker's centre, whatever the line width.
                usable = finite(shape.at);
                box.add(shape.at);
                pad = 12;
            }
        },
        markup.geometry.shape);
    if (reach.never) {
        return reach;
    }
    if (!usable || box.empty || !finite(widthPad)) {
        reach.always = true;
        return reach;
    }
    Vec2 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2};
    Vec2 half{(box.maxX - box.minX) / 2, (box.maxY - box.minY) / 2};
    // Turned markups are tested in their own frame, turned back about the centre of their
    // bounds: the box turns with them, and so does its growth with the tolerance.
    const double degrees = markup.rotationDegrees;
    if (std::abs(degrees) > 0.01) {
        const Vec2 around = markup.bounds().center();
        const double radians = degrees * std::numbers::pi / 180;
        const double c = std::abs(std::cos(radians));
        const double s = std::abs(std::sin(radians));
        if (!finite(around) || !finite(c) || !finite(s)) {
            reach.always = true;
            return reach;
        }
        centre = centre.rotated(around, radians);
        half = {c * half.x + s * half.y, s * half.x + c * half.y};
        grow = {c * grow.x + s * grow.y, s * grow.x + c * grow.y};
    }
    reach.centre = centre;
    reach.half = half;
    reach.grow = grow;
    reach.pad = pad;
    reach.always = !finite(centre) || !finite(half) || !finite(grow);
    return reach;
}

MarkupHitIndex::MarkupHitIndex(std::span<const Markup> markups, int pageIndex) : m_pageIndex(pageIndex) {
    m_markups.reserve(qsizetype(std::count_if(markups.begin(), markups.end(),
                                              [&](const Markup& m) { return m.pageIndex == pageIndex; })));
    for (const Markup& m : markups) {
        if (m.pageIndex == pageIndex) {
            m_markups.append(m);
        }
    }
    m_reach.reserve(std::size_t(m_markups.size()));
    m_drawingBounds.reserve(std::size_t(m_markups.size()));
    for (const Markup& m : std::as_const(m_markups)) {
        m_reach.push_back(reachOf(m));
        m_drawingBounds.push_back(m.drawingBounds());
    }
}

std::optional<Markup> MarkupHitIndex::topmost(const Vec2& point, double tolerance) const {
    // Larger tolerances only widen what the shape tests accept; smaller ones never narrow
    // it below what no tolerance accepts.
    const double t = tolerance > 0 ? tolerance : 0;
    // Spare room for rounding, so a box never dismisses what the exact test would catch.
    const double slack = 1e-6 * (1 + std::abs(point.x) + std::abs(point.y));
    const bool usablePoint = finite(point) && !std::isnan(tolerance);
    for (std::size_t i = m_reach.size(); i-- > 0;) {
        const Reach& r = m_reach[i];
        if (r.never) {
            continue;
        }
        if (usablePoint && !r.always) {
            const double s = t + r.pad;
            if (std::abs(point.x - r.centre.x) > r.half.x + s * r.grow.x + slack + 1e-6 * r.half.x ||
                std::abs(point.y - r.centre.y) > r.half.y + s * r.grow.y + slack + 1e-6 * r.half.y) {
                continue;
            }
        }
        const Markup& m = m_markups[qsizetype(i)];
        if (MarkupHitTesting::hits(m, point, tolerance)) {
            return m;
        }
    }
    return std::nullopt;
}

QList<Markup> MarkupHitIndex::intersecting(const Rect2& rect) const {
    QList<Markup> out;
    for (std::size_t i = 0; i < m_drawingBounds.size(); ++i) {
        if (rect.intersects(m_drawingBounds[i])) {
            out.append(m_markups[qsizetype(i)]);
        }
    }
    return out;
}

} // namespace ostrel
