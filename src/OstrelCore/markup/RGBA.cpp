/*
 * Converts colours between four doubles, hex text, hue-saturation-brightness and JSON. The hex and
 * HSB paths bring values into range where they need to, while hsb and the JSON functions work on
 * the channels as stored. fromHex and fromHSB return a new colour with its alpha clamped to 0...1.
 */
#include "markup/RGBA.h"

#include "support/Json.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

double clampUnit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Clamps before rounding, so the result is always 0 to 255 and fits two hex digits. For example
// 0.86 × 255 is 219.3, which rounds to 219, or DB.
int hexChannel(double c) {
    // NaN has no byte value; take it as 0 rather than converting it.
    if (!(c > 0)) {
        return 0;
    }
    if (c > 1) {
        c = 1;
    }
    return static_cast<int>(std::round(c * 255));
}

// Knows upper-case digits only; fromHex upper-cases the text before calling it. Anything else
// gives -1.
int hexDigit(QChar ch) {
    const char16_t u = ch.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    return -1;
}

} // namespace

RGBA RGBA::withAlpha(double alpha) const {
    return {r, g, b, clampUnit(alpha)};
}

QString RGBA::hexRGB() const {
    static const char digits[] = "0123456789ABCDEF";
    QString text(7, u'#');
    int i = 1;
    for (const double c : {r, g, b}) {
        const int v = hexChannel(c);
        text[i++] = QLatin1Char(digits[v >> 4]);
        text[i++] = QLatin1Char(digits[v & 15]);
    }
    return text;
}

std::optional<RGBA> RGBA::fromHex(QStringView text, double alpha) {
    QString s = text.trimmed().toString().toUpper();
    if (s.startsWith(u'#')) {
        s.remove(0, 1);
    }
    if (s.size() != 6 && s.size() != 8) {
        return std::nullopt;
    }
    unsigned v = 0;
    // Only the first six characters are checked and read, so in the 8-character form the last two
    // need not even be hex digits. "DB2626" gives the channels 219, 38 and 38, each then divided
    // by 255.
    for (int i = 0; i < 6; ++i) {
        const int d = hexDigit(s.at(i));
        if (d < 0) {
            return std::nullopt;
        }
        v = v * 16 + unsigned(d);
    }
    return RGBA{((v / 65536) % 256) / 255.0, ((v / 256) % 256) / 255.0, (v % 256) / 255.0, clampUnit(alpha)};
}

RGBA::HSB RGBA::hsb() const {
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    const double delta = mx - mn;
    double h = 0;
    // A grey has no hue and would divide by zero here, so it keeps hue 0.
    if (delta > 1e-9) {
        if (mx == r) {
            h = 60 * std::fmod((g - b) / delta, 6.0);
        } else if (mx == g) {
            h = 60 * ((b - r) / delta + 2);
        } else {
            h = 60 * ((r - g) / delta + 4);
        }
        // Only the red case can go below zero. For (1, 0, 0.5) it gives 60 × -0.5 = -30, which
        // becomes 330.
        if (h < 0) {
            h += 360;
        }
    }
    const double s = mx <= 1e-9 ? 0 : delta / mx;
    return {h, s, mx};
}

RGBA RGBA::fromHSB(double h, double s, double b, double a) {
    // The inner fmod keeps the sign of h, so a turn is added and the result wrapped again: -30
    // becomes 330, and 360 becomes 0.
    const double hue = std::fmod(std::fmod(h, 360.0) + 360, 360.0);
    s = clampUnit(s);
    b = clampUnit(b);
    a = clampUnit(a);
    const double c = s * b;
    const double x = c * (1 - std::abs(std::fmod(hue / 60, 2.0) - 1));
    const double m = b - c;
    // These starting values are the sector from 300 up to 360, which has no branch below. Hue 330
    // at full saturation and brightness has c = 1 and x = 0.5, giving (1, 0, 0.5).
    double r1 = c, g1 = 0, b1 = x;
    if (hue >= 0 && hue < 60) {
        r1 = c, g1 = x, b1 = 0;
    } else if (hue >= 60 && hue < 120) {
        r1 = x, g1 = c, b1 = 0;
    } else if (hue >= 120 && hue < 180) {
        r1 = 0, g1 = c, b1 = x;
    } else if (hue >= 180 && hue < 240) {
        r1 = 0, g1 = x, b1 = c;
    } else if (hue >= 240 && hue < 300) {
        r1 = x, g1 = 0, b1 = c;
    }
    return {r1 + m, g1 + m, b1 + m, a};
}

QJsonObject RGBA::toJson() const {
    static const QJsonObject shape{
        {QStringLiteral("r"), 0.0}, {QStringLiteral("g"), 0.0}, {QStringLiteral("b"), 0.0}, {QStringLiteral("a"), 0.0}};
    return json::numbers(shape, {{QLatin1StringView("r"), r},
                                 {QLatin1StringView("g"), g},
                                 {QLatin1StringView("b"), b},
                                 {QLatin1StringView("a"), a}});
}

std::optional<RGBA> RGBA::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    RGBA colour;
    colour.r = reader.requireDouble(u"r");
    colour.g = reader.requireDouble(u"g");
    colour.b = reader.requireDouble(u"b");
    colour.a = reader.requireDouble(u"a");
    // One check after all four reads covers every channel, so a partly read colour is never
    // returned.
    if (!reader.ok()) {
        return std::nullopt;
    }
    return colour;
}

} // namespace ostrel
