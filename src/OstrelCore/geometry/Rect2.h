#pragma once

#include "geometry/Vec2.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>

namespace ostrel {

// Axis-aligned rectangle in page points; (x, y) is the minimum corner.
// Extents are not forced non-negative, but every producer makes them so.
struct Rect2 {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    static const Rect2 zero;

    friend bool operator==(const Rect2& a, const Rect2& b) = default;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width * 0.5; }
    double midY() const { return y + height * 0.5; }
    Vec2 center() const { return {midX(), midY()}; }
    // Counter-clockwise from the minimum corner; clouds and the rotation ring rely on this order.
    std::array<Vec2, 4> corners() const;

    static Rect2 from(const Vec2& a, const Vec2& b);
    // Bounding box grown by `padding` on every side; no points give Rect2::zero, unpadded.
    static Rect2 enclosing(std::span<const Vec2> points, double padding);

    // Union where a rectangle of exactly zero width and height counts as empty,
    // so a placeholder never drags the result to its position.
    Rect2 united(const Rect2& other) const;
    Rect2 expanded(double by) const;
    bool contains(const Vec2& p, double tolerance) const;
    // Closed intervals: rectangles that only touch intersect.
    bool intersects(const Rect2& other) const;

    // {"x", "y", "width", "height"}; all required numbers, others are ignored.
    QJsonObject toJson() const;
    static std::optional<Rect2> fromJson(const QJsonValue& value);
};

inline constexpr Rect2 Rect2::zero{0.0, 0.0, 0.0, 0.0};

inline size_t qHash(const Rect2& r, size_t seed = 0) noexcept {
    return qHashMulti(seed, r.x, r.y, r.width, r.height);
}

} // namespace ostrel

template <> struct std::hash<ostrel::Rect2> {
    size_t operator()(const ostrel::Rect2& r) const noexcept { return ostrel::qHash(r); }
};
