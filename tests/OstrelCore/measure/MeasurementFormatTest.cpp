/*
 * Pins the text shown for lengths, areas and cursor coordinates. Lengths and areas arrive already
 * in the scale's unit, whereas coordinates arrive in page points and are divided by pointsPerUnit
 * first. Two rounding rules meet here: decimal text sends exact ties to the even digit, while feet
 * and inches round half a tick away from zero. Stored display settings may be out of range, so
 * formatting has to cope with them itself.
 */
#include <gtest/gtest.h>

#include "measure/MeasurementFormat.h"

#include <limits>

using namespace ostrel;

namespace {

PageScale scaleOf(LinearUnit unit, LengthDisplay length, qint64 places, qint64 denominator = 16,
                  double pointsPerUnit = 72.0) {
    PageScale scale;
    scale.pointsPerUnit = pointsPerUnit;
    scale.unit = unit;
    // Set field by field because the DisplayStyle constructor would raise negative places to 0 and
    // a denominator below 1 to 1, hiding the values the formatter must handle.
    scale.display.length = length;
    scale.display.decimalPlaces = places; // unclamped, as read from a file
    scale.display.fractionDenominator = denominator;
    return scale;
}

} // namespace

TEST(MeasurementFormat, DecimalClampsPlacesAndRoundsLikePrintf) {
    struct Case {
        double value;
        qint64 places;
        const char* text;
    };
    // Places are limited to 0..6, so 9 yields six digits and -1 yields none. Only values a double
    // holds exactly, such as 0.125, can be true ties. A negative value that rounds to zero keeps
    // its sign here, unlike in feet and inches.
    const Case cases[] = {
        {3.14159, 9, "3.141590"},
        {3.14159, -1, "3"},
        {3.14159, 0, "3"},
        {0.125, 2, "0.12"},  // exact tie: to even
        {0.375, 2, "0.38"},  // exact tie: to even
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-0.125, 2, "-0.12"},
        {-0.001, 2, "-0.00"},
        {1234.5, 2, "1234.50"},
        {1e15, 1, "1000000000000000.0"},
        {0.1, 6, "0.100000"},
        {1.0, std::numeric_limits<qint64>::min(), "1"},
        {1.0, std::numeric_limits<qint64>::max(), "1.000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeasurementFormat::decimal(c.value, c.places).toStdString(), c.text)
            << c.value << " with " << c.places;
    }
}

TEST(MeasurementFormat, DecimalLengthsAndAreasCarryTheUnitSuffix) {
    struct Case {
        PageScale scale;
        double value;
        const char* length;
        const char* area;
    };
    // The 72 points per unit play no part here: 12.5 prints as 12.50, not divided. In the last row
    // 3.2 ft is 614.4 ticks of 1/16 inch, rounded to 614, which is 3 feet, 2 inches and 6/16.
    const Case cases[] = {
        {scaleOf(LinearUnit::foot, LengthDisplay::decimal, 2), 12.5, "12.50 ft", "12.50 SF"},
        {scaleOf(LinearUnit::millimeter, LengthDisplay::decimal, 0), 12.5, "12 mm", "12 sq mm"},
        {scaleOf(LinearUnit::millimeter, LengthDisplay::decimal, 0), 1200, "1200 mm", "1200 sq mm"},
        {scaleOf(LinearUnit::meter, LengthDisplay::decimal, 1), 3.8, "3.8 m", "3.8 sq m"},
        {scaleOf(LinearUnit::centimeter, LengthDisplay::decimal, 9), 2, "2.000000 cm", "2.000000 sq cm"},
        {scaleOf(LinearUnit::inch, LengthDisplay::decimal, -3), -7.5, "-8 in", "-8 sq in"},
        {scaleOf(LinearUnit::foot, LengthDisplay::decimal, 2), 0, "0.00 ft", "0.00 SF"},
        {scaleOf(LinearUnit::foot, LengthDisplay::decimal, 2), 1234.5, "1234.50 ft", "1234.50 SF"},
        // Areas are decimal on a feet-and-inches scale too.
        {scaleOf(LinearUnit::foot, LengthDisplay::feetInches, 2), 3.2, "3'-2 3/8\"", "3.20 SF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeasurementFormat::length(c.value, c.scale).toStdString(), c.length);
        EXPECT_EQ(MeasurementFormat::area(c.value, c.scale).toStdString(), c.area);
    }
}

TEST(MeasurementFormat, FeetAndInchesWithReducedFractions) {
    struct Case {
        double feet;
        qint64 denominator;
        const char* text;
    };
    // The magnitude is rounded once to whole ticks of 1/denominator inch, then split. 12 ft 6.5 in
    // is 2408 ticks; at 192 per foot that leaves 104, or 6 inches and 8/16, reduced to 1/2.
    // Rounding before the split is what lets 11.99 in, 191.84 ticks, carry to 1'-0". Zero inches
    // are left out when a fraction follows, and the sign is dropped only if the tick count is
    // zero.
    const Case cases[] = {
        {1, 16, "1'-0\""},
        {12 + 6.5 / 12, 16, "12'-6 1/2\""},
        {0.5 / 12, 16, "0'-1/2\""},
        {11.99 / 12, 16, "1'-0\""}, // carries into a whole foot, never 12 inches
        {-2.5, 16, "-2'-6\""},
        {-0.0001, 16, "0'-0\""}, // rounds to zero: no sign
        {-0.0, 16, "0'-0\""},
        {0, 16, "0'-0\""},
        {0.03125 / 12, 16, "0'-1/16\""}, // exactly half a tick rounds up
        {0.09375 / 12, 16, "0'-1/8\""},  // 1.5 ticks -> 2 ticks -> 2/16 reduced
        {0.25 / 12, 16, "0'-1/4\""},
        {6.375 / 12, 16, "0'-6 3/8\""},
        {(12 + 11.9375) / 12, 16, "1'-11 15/16\""},
        {-(1 + 0.125 / 12), 16, "-1'-1/8\""},
        {-0.03125 / 12, 16, "-0'-1/16\""},
        {2.75, 0, "2'-9\""}, // denominator taken as 1
        {2.75, -8, "2'-9\""},
        {0.5 / 12, 10, "0'-1/2\""},
        {0.3 / 12, 10, "0'-3/10\""},
        {7.25 / 12, 4, "0'-7 1/4\""},
        {1000, 16, "1000'-0\""},
        {1e15, 16, "1000000000000000'-0\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeasurementFormat::feetInches(c.feet, c.denominator).toStdString(), c.text)
            << c.feet << " ft at 1/" << c.denominator;
    }
}

TEST(MeasurementFormat, FeetAndInchesOutOfIntegerRangeFallsBackToDecimalFeet) {
    const double inf = std::numeric_limits<double>::infinity();
    const qint64 huge = std::numeric_limits<qint64>::max();
    struct Case {
        double feet;
        qint64 denominator;
        const char* text;
    };
    // Both 12 × denominator and the tick count must fit a signed 64-bit integer, at most about
    // 9.22e18. 12 × 2^59 is about 6.9e18 and fits; 12 × 2^60 does not. 1e18 ft at 1/16 needs
    // 1.92e20 ticks. The fallback is decimal feet with two places, and it also covers infinities
    // and NaN.
    const Case cases[] = {
        // 12 × denominator overflows (a crafted file).
        {1.5, huge, "1.50 ft"},
        {0.5, qint64{1} << 60, "0.50 ft"},
        // The tick count overflows.
        {1e18, 16, "1000000000000000000.00 ft"},
        {-1e18, 16, "-1000000000000000000.00 ft"},
        {inf, 16, "inf ft"},
        {-inf, 16, "-inf ft"},
        {std::numeric_limits<double>::quiet_NaN(), 16, "nan ft"},
        // The largest denominators that still fit are written normally.
        {0.5, qint64{1} << 59, "0'-6\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeasurementFormat::feetInches(c.feet, c.denominator).toStdString(), c.text)
            << c.feet << " ft at 1/" << c.denominator;
    }
    // Through a scale, as a page with a stored denominator would be measured.
    EXPECT_EQ(MeasurementFormat::length(3, scaleOf(LinearUnit::foot, LengthDisplay::feetInches, 2, huge)),
              QStringLiteral("3.00 ft"));
}

TEST(MeasurementFormat, FeetAndInchesLengthsConvertFromAnyUnit) {
    struct Case {
        LinearUnit unit;
        double value;
        qint64 denominator;
        const char* text;
    };
    // Values are converted to feet before formatting, so the result is in feet and inches whatever
    // the unit. 630 ticks for one metre split into 3 feet (576), 3 inches (48) and 6/16.
    const Case cases[] = {
        {LinearUnit::foot, 12.5, 16, "12'-6\""},
        {LinearUnit::inch, 18.5, 16, "1'-6 1/2\""},
        {LinearUnit::meter, 1, 16, "3'-3 3/8\""}, // 39.37 in = 629.92 ticks -> 630
        {LinearUnit::millimeter, 25.4, 8, "0'-1\""},
        {LinearUnit::centimeter, 30.48, 2, "1'-0\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            MeasurementFormat::length(c.value, scaleOf(c.unit, LengthDisplay::feetInches, 2, c.denominator)).toStdString(),
            c.text)
            << name(c.unit).toStdString();
    }
}

TEST(MeasurementFormat, CoordinatesAndReadout) {
    // Without a scale the readout uses points with one decimal, again with ties to even: 0.25
    // shows 0.2 and -0.75 shows -0.8.
    EXPECT_EQ(MeasurementFormat::coordinateReadout(Vec2{100, 250}, std::nullopt),
              QStringLiteral("X: 100.0 pt    Y: 250.0 pt"));
    EXPECT_EQ(MeasurementFormat::coordinateReadout(Vec2{0.25, -0.75}, std::nullopt),
              QStringLiteral("X: 0.2 pt    Y: -0.8 pt"));

    const PageScale inches = scaleOf(LinearUnit::inch, LengthDisplay::decimal, 2);
    EXPECT_EQ(MeasurementFormat::coordinateReadout(Vec2{144, 36}, inches), QStringLiteral("X: 2.00 in    Y: 0.50 in"));

    // At 18 points per foot, -4.5 points is -0.25 ft, or -3 inches. The zero feet are still
    // written, and they carry the sign.
    const PageScale quarterInch = scaleOf(LinearUnit::foot, LengthDisplay::feetInches, 2, 16, 18);
    EXPECT_EQ(MeasurementFormat::coordinateReadout(Vec2{18, -4.5}, quarterInch),
              QStringLiteral("X: 1'-0\"    Y: -0'-3\""));

    // Zero points per unit would divide by zero; the world length is then 0, so any position reads
    // 0.00 ft.
    const PageScale unscaled = scaleOf(LinearUnit::foot, LengthDisplay::decimal, 2, 16, 0);
    EXPECT_EQ(MeasurementFormat::coordinate(500, unscaled), QStringLiteral("0.00 ft"));
    EXPECT_EQ(MeasurementFormat::coordinate(-12.25, std::nullopt), QStringLiteral("-12.2 pt"));
}
