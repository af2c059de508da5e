#pragma once

#include "markup/Handle.h"
#include "markup/Markup.h"
#include "geometry/Rect2.h"
#include "geometry/Vec2.h"

#include <QList>

#include <optional>
#include <span>
#include <utility>

// The pointer questions of the editor: which markup is under a point, which
// markups a selection rectangle catches, which edit handle or the rotation ring
// is under the pointer. Tolerances are in page points. All tests work in the
// markup's unrotated frame; rotations within 0.01 degrees count as none. Lock
// state plays no part here: callers decide what a lock forbids.
namespace ostrel::MarkupHitTesting {

// Handles with their positions in the unrotated frame, in picking order.
using HandleList = QList<std::pair<Handle, Vec2>>;

HandleList handles(const Markup& markup);

// A page point turned back by the markup's rotation about the centre of its bounds.
Vec2 localPoint(const Vec2& point, const Markup& markup);
// The inverse of localPoint.
Vec2 worldPoint(const Vec2& point, const Markup& markup);

// Some corner of the (turned) bounds lies farther than 1.15 and at most 2.8
// tolerances from the point.
bool hitsRotationRing(const Markup& markup, const Vec2& point, double tolerance);
// The nearest handle within the tolerance; on a tie the earlier one.
std::optional<Handle> hitHandle(const Markup& markup, const Vec2& point, double tolerance);
// Whether the point touches the markup's shape.
bool hits(const Markup& markup, const Vec2& point, double tolerance);

// The last markup of the page in drawing order that the point touches.
std::optional<Markup> topmost(std::span<const Markup> markups, int pageIndex, const Vec2& point, double tolerance);
// The markups of the page whose turned drawing box meets the rectangle (touching
// counts), in list order.
QList<Markup> intersecting(std::span<const Markup> markups, int pageIndex, const Rect2& rect);

} // namespace ostrel::MarkupHitTesting
