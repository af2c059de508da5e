/*
 * Writes lengths, areas and coordinates as text in the scale's unit and display style. length
 * chooses between feetInches and decimal, coordinate first divides page points by the scale and
 * then uses length, and coordinateReadout joins two coordinates. Stored precision values may be
 * out of range, so they are clamped here at the point of use.
 */
#include "measure/MeasurementFormat.h"

#include "support/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace ostrel::MeasurementFormat {

namespace {

struct InchText {
    QString text;
    qint64 ticks = 0;
    qint64 carriedFeet = 0;
};

qint64 greatestCommonDivisor(qint64 a, qint64 b) {
    while (b != 0) {
        const qint64 rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

// ticks >= 0 in units of 1/denominator inch; the caller has checked that
// 12 × denominator fits.
InchText formatInchTicks(qint64 ticks, qint64 denominator) {
    const qint64 d = std::max<qint64>(denominator, 1);
    const qint64 ticksPerFoot = 12 * d;
    InchText result;
    if (ticks >= ticksPerFoot) {
        result.carriedFeet = ticks / ticksPerFoot;
        ticks %= ticksPerFoot;
    }
    result.ticks = ticks;
    const qint64 whole = ticks / d;
    const qint64 fraction = ticks % d;
    if (fraction == 0) {
        result.text = QString::number(whole);
        return result;
    }
    const qint64 divisor = std::max<qint64>(greatestCommonDivisor(fraction, d), 1);
    const QString reduced = QString::number(fraction / divisor) + QLatin1Char('/') + QString::number(d / divisor);
    // A zero inch count is left out before a fraction, giving 1/2 and not 0 1/2.
    result.text = whole != 0 ? QString::number(whole) + QLatin1Char(' ') + reduced : reduced;
    return result;
}

} // namespace

QString decimal(double value, qint64 places) {
    // Clamped as qint64 before the cast, since a huge stored value could turn into something else
    // as an int.
    return formatFixed(value, static_cast<int>(std::clamp<qint64>(places, 0, 6)));
}

QString length(double worldValue, const PageScale& scale) {
    if (scale.display.length == LengthDisplay::feetInches) {
        // One metre is about 3.28 feet, which in sixteenths is written 3'-3 3/8".
        return feetInches(worldValue * inchesPerUnit(scale.unit) / 12.0, scale.display.fractionDenominator);
    }
    return decimal(worldValue, scale.display.decimalPlaces) + QLatin1Char(' ') + lengthSuffix(scale.unit);
}

// Areas are decimal even when the scale writes its lengths in feet and inches.
QString area(double worldValue, const PageScale& scale) {
    return decimal(worldValue, scale.display.decimalPlaces) + QLatin1Char(' ') + areaSuffix(scale.unit);
}

QString feetInches(double feet, qint64 denominator) {
    const qint64 d = std::max<qint64>(denominator, 1);
    // A denominator read from a file can be anything: guard 12 × d and the tick count.
    qint64 ticksPerFoot = 0;
    const bool denominatorFits = !__builtin_mul_overflow(d, qint64{12}, &ticksPerFoot);
    // Rounding to whole ticks comes before the split into feet and inches, so 5.99999 feet in
    // sixteenths becomes 1152 ticks and 6'-0", never 5'-12".
    const double rounded = std::round(std::abs(feet) * 12.0 * static_cast<double>(d));
    // The bound is 2 to the power 63, the first value too large for qint64. Written as a negated
    // less-than, the test also catches NaN, which must not reach the cast below.
    if (!denominatorFits || !(rounded < 9223372036854775808.0)) {
        return decimal(feet, 2) + QStringLiteral(" ft");
    }
    const auto ticks = static_cast<qint64>(rounded);
    const qint64 wholeFeet = ticks / ticksPerFoot;
    const qint64 rest = ticks - wholeFeet * ticksPerFoot;
    const InchText inches = formatInchTicks(rest, d);
    // The sign depends on the rounded result, so -0.001 feet in sixteenths is 0'-0" without a
    // minus.
    const bool negative = feet < 0.0 && (wholeFeet != 0 || rest != 0);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(wholeFeet) + QStringLiteral("'-") +
           inches.text + QLatin1Char('"');
}

QString coordinate(double value, const std::optional<PageScale>& scale) {
    if (!scale) {
        return formatFixed(value, 1) + QStringLiteral(" pt");
    }
    // A scale of zero points per unit gives 0 instead of a division by zero.
    const double world = scale->pointsPerUnit == 0.0 ? 0.0 : value / scale->pointsPerUnit;
    return length(world, *scale);
}

QString coordinateReadout(const Vec2& point, const std::optional<PageScale>& scale) {
    return QStringLiteral("X: ") + coordinate(point.x, scale) + QStringLiteral("    Y: ") + coordinate(point.y, scale);
}

} // namespace ostrel::MeasurementFormat
