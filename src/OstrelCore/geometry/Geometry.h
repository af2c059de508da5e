#pragma once

#include "geometry/Rect2.h"
#include "geometry/Vec2.h"

#include <QList>

#include <span>

// Pure plane geometry on point lists in page points. Degenerate input gives a
// neutral result (0, the input point, an empty or unchanged list), never a failure.
namespace ostrel::Geometry {

// Sum of consecutive distances; `closed` adds last -> first only from 3 points on.
double polylineLength(std::span<const Vec2> points, bool closed);
// Absolute shoelace area; 0 below 3 points.
double polygonArea(std::span<const Vec2> points);
// Angle at `vertex` between the rays to `previous` and `next`, 0...180 degrees.
double angleDegrees(const Vec2& previous, const Vec2& vertex, const Vec2& next);
// Nearest point of segment a-b.
Vec2 project(const Vec2& p, const Vec2& a, const Vec2& b);
double distanceToSegment(const Vec2& p, const Vec2& a, const Vec2& b);
// Stops at the first segment within the (inclusive) tolerance.
bool pointNearPolyline(const Vec2& p, std::span<const Vec2> points, double tolerance, bool closed);
// Even-odd rule; the winding direction does not matter.
bool contains(const Vec2& p, std::span<const Vec2> polygon);
// Same distance from `from`, direction snapped to whole steps (Shift-constrained drawing).
Vec2 snapAngle(const Vec2& from, const Vec2& to, double stepDegrees);
// Drops points closer than `minDistance` to the last kept one; always ends at the input's end.
QList<Vec2> simplify(std::span<const Vec2> points, double minDistance);
// Arithmetic mean of the points (not the area centroid); (0, 0) for none.
Vec2 centroid(std::span<const Vec2> points);
bool ellipseHit(const Vec2& p, const Rect2& rect, double tolerance, bool filled);
bool nearRectEdge(const Rect2& rect, const Vec2& p, double tolerance);
// Maps points from one rectangle's frame to another's; a zero source extent maps to the target's minimum.
QList<Vec2> scale(std::span<const Vec2> points, const Rect2& from, const Rect2& to);

} // namespace ostrel::Geometry
