/*
 * Supplies the vector operations that need square roots or trigonometry, and the JSON form of a
 * point. Distance and normalisation both build on length, and every operation returns a new value.
 */
#include "geometry/Vec2.h"

#include "support/Json.h"

#include <cmath>

namespace ostrel {

double Vec2::length() const {
    return std::sqrt(x * x + y * y);
}

double Vec2::distance(const Vec2& to) const {
    return (*this - to).length();
}

Vec2 Vec2::normalized() const {
    const double len = length();
    // Dividing by a length near zero would magnify rounding noise into an arbitrary direction; a
    // NaN length fails this test too.
    if (len > 1e-12)
        return *this * (1.0 / len);
    return Vec2::zero;
}

Vec2 Vec2::rotated(const Vec2& around, double radians) const {
    const double dx = x - around.x;
    const double dy = y - around.y;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // Turning (1,0) about the origin by a quarter turn has dx = 1, c near 0 and s = 1, which gives
    // about (0,1).
    return {around.x + dx * c - dy * s, around.y + dx * s + dy * c};
}

QJsonObject Vec2::toJson() const {
    static const QJsonObject shape{{QStringLiteral("x"), 0.0}, {QStringLiteral("y"), 0.0}};
    return json::numbers(shape, {{QLatin1StringView("x"), x}, {QLatin1StringView("y"), y}});
}

std::optional<Vec2> Vec2::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    Vec2 v;
    v.x = reader.requireDouble(u"x");
    v.y = reader.requireDouble(u"y");
    if (!reader.ok())
        return std::nullopt;
    return v;
}

} // namespace ostrel
