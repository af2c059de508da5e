#include "markup/MarkupHitTesting.h"

#include "geometry/CloudGeometry.h"
#include "geometry/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

namespace ostrel::MarkupHitTesting {

namespace {

using G = MarkupGeometry;

// NaN fails the comparison and so counts as no rotation, as it does for the drawing bounds.
bool isRotated(const Markup& m) {
    return std::abs(m.rotationDegrees) > 0.01;
}

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

void appendRectHandles(HandleList& out, const Rect2& r) {
    out.append({Handle::Kind::bottomLeft, {r.minX(), r.minY()}});
    out.append({Handle::Kind::bottom, {r.midX(), r.minY()}});
    out.append({Handle::Kind::bottomRight, {r.maxX(), r.minY()}});
    out.append({Handle::Kind::right, {r.maxX(), r.midY()}});
    out.append({Handle::Kind::topRight, {r.maxX(), r.maxY()}});
    out.append({Handle::Kind::top, {r.midX(), r.maxY()}});
    out.append({Handle::Kind::topLeft, {r.minX(), r.maxY()}});
    out.append({Handle::Kind::left, {r.minX(), r.midY()}});
}

void appendVertexHandles(HandleList& out, const QList<Vec2>& points) {
    for (qsizetype i = 0; i < points.size(); ++i) {
        // Point lists never approach INT_MAX entries; the index is the handle's payload.
        out.append({Handle::vertex(int(i)), points[i]});
    }
}

bool insideRect(const Rect2& r, const Vec2& p) {
    return r.contains(p, 0);
}

// False only when p lies clearly farther than `reach` outside the box of the
// points, where no segment and no polygon of them can reach it. A pass of
// comparisons spares the distance of every segment on most misses; the margin
// keeps rounding from ever turning a hit into a miss. NaN never rejects.
bool mayReach(std::span<const Vec2> points, const Vec2& p, double reach) {
    if (points.empty()) {
        return true;
    }
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const Vec2& q : points) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    const double margin = reach + 1e-6 + 1e-9 * (std::abs(p.x) + std::abs(p.y));
    const bool outside = p.x < minX - margin || p.x > maxX + margin || p.y < minY - margin || p.y > maxY + margin;
    return !outside;
}

} // namespace

HandleList handles(const Markup& markup) {
    HandleList out;
    std::visit(
        [&](const auto& shape) {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, G::Stroke>) {
                appendRectHandles(out, markup.bounds());
            } else if constexpr (std::is_same_v<T, G::Quads>) {
                appendRectHandles(out, shape.rects.size() == 1 ? shape.rects.front() : markup.bounds());
            } else if constexpr (std::is_same_v<T, G::Text>) {
                appendRectHandles(out, shape.rect);
                if (shape.calloutTip) {
                    out.append({Handle::Kind::start, *shape.calloutTip});
                }
            } else if constexpr (std::is_same_v<T, G::Ellipse> || std::is_same_v<T, G::Rectangle> ||
                                 std::is_same_v<T, G::Cloud>) {
                appendRectHandles(out, shape.rect);
            } else if constexpr (std::is_same_v<T, G::Cumulus>) {
                appendVertexHandles(out, shape.points);
                appendRectHandles(out, shape.textRect);
            } else if constexpr (std::is_same_v<T, G::Line>) {
                out.append({Handle::Kind::start, shape.start});
                out.append({Handle::Kind::end, shape.end});
            } else if constexpr (std::is_same_v<T, G::Path>) {
                appendVertexHandles(out, shape.points);
            } else {
                static_assert(std::is_same_v<T, G::Count>);
            }
        },
        markup.geometry.shape);
    return out;
}

Vec2 localPoint(const Vec2& point, const Markup& markup) {
    if (!isRotated(markup)) {
        return point;
    }
    return point.rotated(markup.bounds().center(), -radians(markup.rotationDegrees));
}

Vec2 worldPoint(const Vec2& point, const Markup& markup) {
    if (!isRotated(markup)) {
        return point;
    }
    return point.rotated(markup.bounds().center(), radians(markup.rotationDegrees));
}

bool hitsRotationRing(const Markup& markup, const Vec2& point, double tolerance) {
    const Rect2 box = markup.bounds();
    const bool rotated = isRotated(markup);
    const double theta = radians(markup.rotationDegrees);
    for (Vec2 corner : box.corners()) {
        if (rotated) {
            corner = corner.rotated(box.center(), theta);
        }
        const double d = corner.distance(point);
        if (1.15 * tolerance < d && d <= 2.8 * tolerance) {
            return true;
        }
    }
    return false;
}

std::optional<Handle> hitHandle(const Markup& markup, const Vec2& point, double tolerance) {
    const Vec2 p = localPoint(point, markup);
    std::optional<Handle> best;
    double bestDistance = 0;
    for (const auto& [handle, position] : handles(markup)) {
        const double d = position.distance(p);
        if (d <= tolerance && (!best || d < bestDistance)) {
            best = handle;
            bestDistance = d;
        }
    }
    return best;
}

bool hits(const Markup& markup, const Vec2& point, double tolerance) {
    const Vec2 p = localPoint(point, markup);
    const double t = tolerance;
    // A NaN line width adds nothing, as it pads the drawing bounds by the minimum.
    const double halfWidth = markup.style.lineWidth / 2;
    const double t2 = t + (halfWidth > 0 ? halfWidth : 0);
    const bool filled = markup.style.fill.has_value();
    return std::visit(
        [&](const auto& shape) -> bool {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, G::Stroke>) {
                return mayReach(shape.points, p, t2) && Geometry::pointNearPolyline(p, shape.points, t2, false);
            } else if constexpr (std::is_same_v<T, G::Quads>) {
                return std::any_of(shape.rects.begin(), shape.rects.end(),
                                   [&](const Rect2& r) { return r.contains(p, t); });
            } else if constexpr (std::is_same_v<T, G::Text>) {
                if (shape.rect.contains(p, t)) {
                    return true;
                }
                return shape.calloutTip &&
                       Geometry::distanceToSegment(p, *shape.calloutTip, shape.rect.center()) <= t2;
            } else if constexpr (std::is_same_v<T, G::Ellipse>) {
                return Geometry::ellipseHit(p, shape.rect, t2, filled || markup.kind == MarkupKind::count);
            } else if constexpr (std::is_same_v<T, G::Rectangle> || std::is_same_v<T, G::Cloud>) {
                // The fill makes no difference: an open box is caught anywhere inside.
                return insideRect(shape.rect, p) || Geometry::nearRectEdge(shape.rect, p, t2);
            } else if constexpr (std::is_same_v<T, G::Cumulus>) {
                if (shape.textRect.contains(p, t)) {
                    return true;
                }
                const bool nearOutline = mayReach(shape.points, p, t2);
                if (nearOutline && Geometry::contains(p, shape.points)) {
                    return true;
                }
                // The leader runs from the base outline (not the scallops) to the text box.
                const Vec2 c = shape.textRect.center();
                const Vec2 n = CloudGeometry::nearestPoint(shape.points, c);
                if (Geometry::distanceToSegment(p, n, c) <= t2) {
                    return true;
                }
                return nearOutline && Geometry::pointNearPolyline(p, shape.points, t2, true);
            } else if constexpr (std::is_same_v<T, G::Line>) {
                // Arrowheads and captions are not part of the hit.
                return Geometry::distanceToSegment(p, shape.start, shape.end) <= t2;
            } else if constexpr (std::is_same_v<T, G::Path>) {
                if (!mayReach(shape.points, p, t2)) {
                    return false;
                }
                const bool solid = filled || markup.kind == MarkupKind::area || markup.kind == MarkupKind::cloud;
                if (shape.closed && solid && Geometry::contains(p, shape.points)) {
                    return true;
                }
                return Geometry::pointNearPolyline(p, shape.points, t2, shape.closed);
            } else {
                static_assert(std::is_same_v<T, G::Count>);
                return p.distance(shape.at) <= t + 12;
            }
        },
        markup.geometry.shape);
}

std::optional<Markup> topmost(std::span<const Markup> markups, int pageIndex, const Vec2& point, double tolerance) {
    // Drawing order: the last one is drawn on top.
    for (auto it = markups.rbegin(); it != markups.rend(); ++it) {
        if (it->pageIndex == pageIndex && hits(*it, point, tolerance)) {
            return *it;
        }
    }
    return std::nullopt;
}

QList<Markup> intersecting(std::span<const Markup> markups, int pageIndex, const Rect2& rect) {
    // Picked first and copied once, so a large selection does not regrow the list.
    std::vector<const Markup*> picked;
    for (const Markup& m : markups) {
        // The drawing bounds are the raw drawing box turned about the centre of the
        // shape's bounds and enclosed with 1 point to spare.
        if (m.pageIndex == pageIndex && rect.intersects(m.drawingBounds())) {
            picked.push_back(&m);
        }
    }
    QList<Markup> out;
    out.reserve(qsizetype(picked.size()));
    for (const Markup* m : picked) {
        out.append(*m);
    }
    return out;
}

} // namespace ostrel::MarkupHitTesting
