/*
 * Computes an arrowhead's three points by turning the unit vector of the reversed shaft both ways
 * by one angle and scaling it to the wing length.
 */
#include "geometry/ArrowGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrel::ArrowGeometry {

namespace {

Vec2 turned(const Vec2& u, double radians) {
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {u.x * c - u.y * s, u.x * s + u.y * c};
}

} // namespace

std::array<Vec2, 3> head(const Vec2& from, const Vec2& to, double length, double angleDegrees) {
    const Vec2 back = from - to;
    const double shaft = back.length();
    const Vec2 u = shaft <= 1e-12 ? Vec2::zero : back / shaft;
    // The vector has a length of about 1, or 0 for a degenerate shaft, so 0.5 separates the two
    // despite rounding.
    if (u.length() <= 0.5)
        return {to, to, to};
    const double wing = std::max(length, 1.0);
    const double alpha = angleDegrees * std::numbers::pi / 180.0;
    return {to + turned(u, alpha) * wing, to, to + turned(u, -alpha) * wing};
}

} // namespace ostrel::ArrowGeometry
