#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>

namespace ostrel {

// A colour as four doubles. 0...1 is a convention only: construction and JSON
// reading store any value; the operations below clamp where they need to.
struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;

    struct HSB {
        double h = 0; // degrees
        double s = 0;
        double b = 0;
        bool operator==(const HSB&) const = default;
    };

    static const RGBA red;
    static const RGBA blue;
    static const RGBA green;
    static const RGBA orange;
    static const RGBA yellow; // translucent highlight yellow
    static const RGBA black;  // text black, not pure black
    static const RGBA white;
    static const RGBA clear;

    bool operator==(const RGBA&) const = default;

    RGBA withAlpha(double alpha) const;

    // "#RRGGBB" upper-case; opacity is not part of it.
    QString hexRGB() const;
    // "#RRGGBB", "RRGGBB" or 8 characters whose last two are ignored.
    static std::optional<RGBA> fromHex(QStringView text, double alpha);

    HSB hsb() const;
    static RGBA fromHSB(double h, double s, double b, double a);

    QJsonObject toJson() const;
    static std::optional<RGBA> fromJson(const QJsonValue& value);
};

inline constexpr RGBA RGBA::red{0.86, 0.15, 0.15, 1};
inline constexpr RGBA RGBA::blue{0.13, 0.40, 0.85, 1};
inline constexpr RGBA RGBA::green{0.13, 0.55, 0.28, 1};
inline constexpr RGBA RGBA::orange{0.92, 0.42, 0.09, 1};
inline constexpr RGBA RGBA::yellow{1, 0.92, 0.2, 0.45};
inline constexpr RGBA RGBA::black{0.08, 0.09, 0.10, 1};
inline constexpr RGBA RGBA::white{1, 1, 1, 1};
inline constexpr RGBA RGBA::clear{0, 0, 0, 0};

inline size_t qHash(const RGBA& c, size_t seed = 0) noexcept {
    return qHashMulti(seed, c.r, c.g, c.b, c.a);
}

} // namespace ostrel
