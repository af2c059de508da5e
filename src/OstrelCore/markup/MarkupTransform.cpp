/*
 * Moves and resizes markup geometry by visiting the shape held in the geometry's variant and
 * editing a copy, so the markup passed in stays as it was. translated and resized turn away
 * non-finite input, change the geometry through translate or resize, and only then remeasure,
 * since the measurement has to come from the new shape. Boxes go through resizeRect; strokes and
 * groups of quads are mapped from their old bounds to the resized ones. A rectangle's bottom is y
 * and its top is y + height.
 */
#include "markup/MarkupTransform.h"

#include "geometry/Geometry.h"

#include <array>
#include <cmath>
#include <type_traits>

namespace ostrel::MarkupTransform {

namespace {

using G = MarkupGeometry;
using K = Handle::Kind;

// Only the corner moves, so the width and height stay exactly as they were.
void moveCorner(Rect2& r, const Vec2& d) {
    r.x = r.x + d.x;
    r.y = r.y + d.y;
}

void movePoints(QList<Vec2>& points, const Vec2& d) {
    for (Vec2& p : points) {
        p = p + d;
    }
}

// The geometry is taken by value, which lets the visitor edit the shape in place. A shape type
// without a branch of its own ends up in the last else, where the static_assert stops the build.
MarkupGeometry translate(MarkupGeometry geometry, const Vec2& d) {
    std::visit(
        [&](auto& shape) {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, G::Stroke>) {
                movePoints(shape.points, d);
            } else if constexpr (std::is_same_v<T, G::Quads>) {
                for (Rect2& r : shape.rects) {
                    moveCorner(r, d);
                }
            } else if constexpr (std::is_same_v<T, G::Text>) {
                moveCorner(shape.rect, d);
                // The tip is stored as a position, not relative to the rectangle, so it needs the
                // same offset for the callout to keep its form.
                if (shape.calloutTip) {
                    shape.calloutTip = *shape.calloutTip + d;
                }
            } else if constexpr (std::is_same_v<T, G::Ellipse> || std::is_same_v<T, G::Rectangle> ||
                                 std::is_same_v<T, G::Cloud>) {
                moveCorner(shape.rect, d);
            } else if constexpr (std::is_same_v<T, G::Cumulus>) {
                movePoints(shape.points, d);
                moveCorner(shape.textRect, d);
            } else if constexpr (std::is_same_v<T, G::Line>) {
                shape.start = shape.start + d;
                shape.end = shape.end + d;
            } else if constexpr (std::is_same_v<T, G::Path>) {
                movePoints(shape.points, d);
            } else {
                static_assert(std::is_same_v<T, G::Count>);
                shape.at = shape.at + d;
            }
        },
        geometry.shape);
    return geometry;
}

// The rectangle with the handle's edges moved to p; r itself when an extent
// would fall below 1 point, mirrored when an edge crosses the opposite one.
Rect2 resizeRect(const Rect2& r, Handle handle, const Vec2& p) {
    // Works on edges instead of x and width, so that the opposite edge stays put while one is
    // dragged.
    double left = r.x;
    double right = r.x + r.width;
    double bottom = r.y;
    double top = r.y + r.height;
    // One switch per axis, so a corner handle takes part in both: topRight sets right here and top
    // below. A side handle sets one edge, and a kind found in neither switch, such as vertex or
    // start, moves nothing.
    switch (handle.kind()) {
    case K::topRight:
    case K::right:
    case K::bottomRight:
        right = p.x;
        break;
    case K::topLeft:
    case K::bottomLeft:
    case K::left:
        left = p.x;
        break;
    default:
        break;
    }
    switch (handle.kind()) {
    case K::topLeft:
    case K::top:
    case K::topRight:
        top = p.y;
        break;
    case K::bottomRight:
    case K::bottom:
    case K::bottomLeft:
        bottom = p.y;
        break;
    default:
        break;
    }
    // The resize is refused as a whole: with a corner handle, too small a width also discards the
    // new height.
    if (std::abs(left - right) < 1 || std::abs(bottom - top) < 1) {
        return r;
    }
    // With x 10 and width 20, dragging the right edge to 4 leaves edges at 10 and 4, which gives x
    // 4 and width 6.
    return {std::min(left, right), std::min(bottom, top), std::abs(left - right), std::abs(bottom - top)};
}

// The same normalised mapping as Geometry::scale, applied to each rectangle's
// corners; an axis of zero extent maps to the target's minimum.
QList<Rect2> scaleRects(const QList<Rect2>& rects, const Rect2& from, const Rect2& to) {
    QList<Rect2> out;
    out.reserve(rects.size());
    for (const Rect2& r : rects) {
        // Each rectangle is rebuilt from its mapped corners, so the gaps between rectangles scale
        // along with their sizes.
        const std::array<Vec2, 4> corners = r.corners();
        const QList<Vec2> mapped = Geometry::scale(corners, from, to);
        out.append(Rect2::enclosing(mapped, 0));
    }
    return out;
}

// True when the handle names point i of a list of n points.
bool isVertexOf(Handle handle, qsizetype n) {
    return handle.kind() == K::vertex && handle.index() >= 0 && handle.index() < n;
}

MarkupGeometry resize(const Markup& markup, Handle handle, const Vec2& p) {
    MarkupGeometry geometry = markup.geometry;
    std::visit(
        [&](auto& shape) {
            using T = std::decay_t<decltype(shape)>;
            if constexpr (std::is_same_v<T, G::Stroke>) {
                // The bounds come from the unchanged input markup, so the mapping starts from the
                // box the handle belongs to. After a drag past the opposite edge resizeRect still
                // gives positive extents, so the points are moved and scaled but keep their
                // left-to-right order.
                const Rect2 b = markup.bounds();
                shape.points = Geometry::scale(shape.points, b, resizeRect(b, handle, p));
            } else if constexpr (std::is_same_v<T, G::Quads>) {
                if (shape.rects.size() == 1) {
                    shape.rects.front() = resizeRect(shape.rects.front(), handle, p);
                } else if (!shape.rects.isEmpty()) {
                    // Several rectangles are treated as one group: the handle acts on their common
                    // bounds and each rectangle follows in proportion.
                    const Rect2 b = markup.bounds();
                    shape.rects = scaleRects(shape.rects, b, resizeRect(b, handle, p));
                }
            } else if constexpr (std::is_same_v<T, G::Text>) {
                if (handle.kind() == K::start) {
                    // The callout's tip; a text box without one has nothing to move.
                    if (shape.calloutTip) {
                        shape.calloutTip = p;
                    }
                } else {
                    shape.rect = resizeRect(shape.rect, handle, p);
                }
            } else if constexpr (std::is_same_v<T, G::Ellipse> || std::is_same_v<T, G::Rectangle> ||
                                 std::is_same_v<T, G::Cloud>) {
                shape.rect = resizeRect(shape.rect, handle, p);
            } else if constexpr (std::is_same_v<T, G::Cumulus>) {
                // A vertex handle within range moves one point and leaves the text rectangle
                // alone. Any other handle goes to resizeRect, which has no case for vertex, so an
                // index out of range changes nothing.
                if (isVertexOf(handle, shape.points.size())) {
                    shape.points[handle.index()] = p;
                } else {
                    shape.textRect = resizeRect(shape.textRect, handle, p);
                }
            } else if constexpr (std::is_same_v<T, G::Line>) {
                // Only the two end handles act on a line; with any other kind the geometry comes
                // back unchanged.
                if (handle.kind() == K::start) {
                    shape.start = p;
                } else if (handle.kind() == K::end) {
                    shape.end = p;
                }
            } else if constexpr (std::is_same_v<T, G::Path>) {
                // The range check has to come before the subscript, since QList does not allow an
                // index outside the list.
                if (isVertexOf(handle, shape.points.size())) {
                    shape.points[handle.index()] = p;
                }
            } else {
                // A count has a position but no extent to resize, so no handle changes it here.
                static_assert(std::is_same_v<T, G::Count>);
            }
        },
        geometry.shape);
    return geometry;
}

// A non-finite coordinate would make the markup impossible to store.
bool isFinite(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

Markup translated(const Markup& markup, const Vec2& offset, const std::optional<PageScale>& scale) {
    // The comparison with zero is exact, so even a tiny offset goes through the move and the
    // remeasuring.
    if ((offset.x == 0 && offset.y == 0) || !isFinite(offset)) {
        return markup;
    }
    Markup moved = markup;
    moved.geometry = translate(markup.geometry, offset);
    return moved.remeasured(scale);
}

Markup resized(const Markup& markup, Handle handle, const Vec2& target, const std::optional<PageScale>& scale) {
    if (!isFinite(target)) {
        return markup;
    }
    Markup copy = markup;
    copy.geometry = resize(markup, handle, target);
    return copy.remeasured(scale);
}

} // namespace ostrel::MarkupTransform
