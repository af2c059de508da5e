/*
 * Length, distance, direction and rotation of a 2D vector. normalized returns zero for a length of
 * 1e-12 or less, where dividing would blow up. rotated turns (1, 0) about the origin by π/2 to
 * about (0, 1).
 */
#include "markup/Vec2.h"

#include <cmath>

namespace ostrel {

double Vec2::length() const { return std::sqrt(x * x + y * y); }

double Vec2::distance(const Vec2 &to) const { return (*this - to).length(); }

Vec2 Vec2::normalized() const {
    const double len = length();
    if (len > 1e-12)
        return *this * (1.0 / len);
    return Vec2::zero;
}

Vec2 Vec2::rotated(const Vec2 &around, double radians) const {
    const double dx = x - around.x;
    const double dy = y - around.y;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    return {around.x + dx * c - dy * s, around.y + dx * s + dy * c};
}

} // namespace ostrel
