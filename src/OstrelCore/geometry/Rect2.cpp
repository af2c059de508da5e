/*
 * Builds, combines, tests and serialises axis-aligned rectangles stored as a minimum corner plus
 * extents. Points become rectangles through from and enclosing, while united and expanded return
 * new values and leave their operands untouched. The containment and overlap tests read the
 * extents as non-negative. JSON goes through the shared json helpers in both directions.
 */
#include "geometry/Rect2.h"

#include "support/Json.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

std::array<Vec2, 4> Rect2::corners() const {
    return {Vec2{minX(), minY()}, Vec2{maxX(), minY()}, Vec2{maxX(), maxY()}, Vec2{minX(), maxY()}};
}

Rect2 Rect2::from(const Vec2& a, const Vec2& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

Rect2 Rect2::enclosing(std::span<const Vec2> points, double padding) {
    if (points.empty())
        return Rect2::zero;
    double minX = points.front().x;
    double minY = points.front().y;
    double maxX = minX;
    double maxY = minY;
    for (const Vec2& p : points.subspan(1)) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // The corner moves by one padding, the extents grow by two. Points (1,2) and (4,6) with
    // padding 1 give corner (0,1), width 5 and height 6.
    return {minX - padding, minY - padding, (maxX - minX) + 2.0 * padding, (maxY - minY) + 2.0 * padding};
}

Rect2 Rect2::united(const Rect2& other) const {
    // Both extents must be zero: the bounds of a horizontal line have no height but still take
    // part in the union.
    const auto isEmpty = [](const Rect2& r) { return r.width == 0.0 && r.height == 0.0; };
    if (isEmpty(*this))
        return other;
    if (isEmpty(other))
        return *this;
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    const double x1 = std::max(maxX(), other.maxX());
    const double y1 = std::max(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect2 Rect2::expanded(double by) const {
    // The centre stays in place: x = 5 and width = 10 expanded by 2 become 3 and 14.
    return {x - by, y - by, width + 2.0 * by, height + 2.0 * by};
}

bool Rect2::contains(const Vec2& p, double tolerance) const {
    const double left = x - tolerance;
    const double bottom = y - tolerance;
    return left <= p.x && p.x <= left + (width + 2.0 * tolerance) && bottom <= p.y &&
           p.y <= bottom + (height + 2.0 * tolerance);
}

bool Rect2::intersects(const Rect2& other) const {
    // On each axis two intervals meet when each ends no earlier than the other starts; both axes
    // must agree.
    return other.maxX() >= x && maxX() >= other.x && other.maxY() >= y && maxY() >= other.y;
}

QJsonObject Rect2::toJson() const {
    static const QJsonObject shape{{QStringLiteral("x"), 0.0},
                                   {QStringLiteral("y"), 0.0},
                                   {QStringLiteral("width"), 0.0},
                                   {QStringLiteral("height"), 0.0}};
    return json::numbers(shape, {{QLatin1StringView("x"), x},
                                 {QLatin1StringView("y"), y},
                                 {QLatin1StringView("width"), width},
                                 {QLatin1StringView("height"), height}});
}

std::optional<Rect2> Rect2::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    Rect2 r;
    // All four reads run before the single check, so r may be only partly meaningful until ok()
    // has confirmed them.
    r.x = reader.requireDouble(u"x");
    r.y = reader.requireDouble(u"y");
    r.width = reader.requireDouble(u"width");
    r.height = reader.requireDouble(u"height");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

} // namespace ostrel
