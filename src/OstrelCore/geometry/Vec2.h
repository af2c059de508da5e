#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>

#include <cstddef>
#include <functional>
#include <optional>

namespace ostrel {

// A point or a vector in page points (y grows upwards).
struct Vec2 {
    double x = 0.0;
    double y = 0.0;

    static const Vec2 zero;

    friend bool operator==(const Vec2& a, const Vec2& b) = default;

    friend Vec2 operator+(const Vec2& a, const Vec2& b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(const Vec2& a, const Vec2& b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(const Vec2& v, double s) { return {v.x * s, v.y * s}; }
    friend Vec2 operator/(const Vec2& v, double s) { return {v.x / s, v.y / s}; }

    double dot(const Vec2& other) const { return x * other.x + y * other.y; }
    double length() const;
    double distance(const Vec2& to) const;
    // Unit vector, or (0, 0) when the vector is too short to have a direction.
    Vec2 normalized() const;
    // Turned counter-clockwise (page space) about `around` by `radians`.
    Vec2 rotated(const Vec2& around, double radians) const;

    // {"x", "y"}; both members are required numbers, others are ignored.
    QJsonObject toJson() const;
    static std::optional<Vec2> fromJson(const QJsonValue& value);
};

inline constexpr Vec2 Vec2::zero{0.0, 0.0};

// Fields in declaration order; qHash(double) maps -0.0 and 0.0 alike, as they compare equal.
inline size_t qHash(const Vec2& v, size_t seed = 0) noexcept {
    return qHashMulti(seed, v.x, v.y);
}

} // namespace ostrel

template <> struct std::hash<ostrel::Vec2> {
    size_t operator()(const ostrel::Vec2& v) const noexcept { return ostrel::qHash(v); }
};
