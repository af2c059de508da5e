/*
 * Pins how colours convert to and from hex, HSB and JSON, and how a thumbnail grid is sized. Where
 * values get clamped depends on the route: hex output, opacity changes and HSB input force them
 * into range, while JSON returns what was stored. Expected values are mostly compared exactly, so
 * a change in rounding or in the order of arithmetic can fail a test. The tests share no mutable
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "markup/ColorSwatchPalette.h"
#include "view/PanelMetrics.h"
#include "markup/RGBA.h"
#include "support/Json.h"

#include <limits>

using ostrel::RGBA;

TEST(RGBA, HexRoundsHalvesUpAndClampsEachChannel) {
    struct Case {
        RGBA colour;
        const char* hex;
    };
    // A channel is clamped to 0..1, scaled by 255 and rounded. Red's 0.86 gives 219.3, so 219 or
    // DB. The last two rows straddle the first step: 0.0019 gives 0.4845 and stays 00, while
    // 0.0020 gives 0.51 and becomes 01.
    const Case cases[] = {
        {RGBA::red, "#DB2626"},
        {RGBA::yellow, "#FFEB33"}, // opacity is not part of it
        {RGBA::black, "#14171A"},
        {{0.5, 0.1, 0, 1}, "#801A00"}, // 127.5 and 25.5 round up
        {{1.3, -0.2, 0.997, 1}, "#FF00FE"},
        {{-0.0, 1e-9, 0.0019, 0}, "#000000"},
        {{0.0020, 0.998, 1, 1}, "#01FEFF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.colour.hexRGB(), QString::fromLatin1(c.hex)) << c.hex;
    }
}

TEST(RGBA, HexOfNonFiniteChannelsDoesNotStop) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN falls to 00, while the infinities clamp to the nearer end, FF and 00. Converting a
    // non-finite double to an integer is undefined in C++, so these must be settled before the
    // cast.
    EXPECT_EQ((RGBA{nan, inf, -inf, 1}).hexRGB(), QStringLiteral("#00FF00"));
}

TEST(RGBA, EveryStandardSwatchIsOpaqueWithItsHex) {
    const char* hexes[] = {"#14171A", "#FFFFFF", "#8C8C8C", "#BFBFBF", "#DB2626", "#EB6B17", "#FFEB33", "#F2C71F",
                           "#218C47", "#33B38C", "#2166D9", "#598CF2", "#7347BF", "#D9408C", "#8C5933", "#1A598C"};
    // Asserted rather than expected, because the loop below indexes 16 entries and must not run on
    // a shorter palette.
    ASSERT_EQ(ostrel::ColorSwatchPalette::standard.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(ostrel::ColorSwatchPalette::standard[i].hexRGB(), QString::fromLatin1(hexes[i])) << i;
        EXPECT_EQ(ostrel::ColorSwatchPalette::standard[i].a, 1.0) << i;
    }
}

TEST(RGBA, FromHexAcceptsSixOrEightDigitsAndClampsTheOpacity) {
    EXPECT_EQ(RGBA::fromHex(u"  #ff8000\n", 2), (RGBA{1, 128 / 255.0, 0, 1}));
    // The opacity comes from the second argument: the trailing CC is dropped and 0.25 is kept.
    EXPECT_EQ(RGBA::fromHex(u"FF8000CC", 0.25), (RGBA{1, 128 / 255.0, 0, 0.25}));
    // The last two of eight characters are ignored, not validated.
    EXPECT_EQ(RGBA::fromHex(u"#0a0B0czz", -1), (RGBA{10 / 255.0, 11 / 255.0, 12 / 255.0, 0}));
    // One leading # is optional and outer whitespace is trimmed, but an inner space counts as a
    // bad digit. The sign in "+F8000" matters because general integer parsers may accept it.
    // "FF80001" fails on its length of seven.
    for (const char16_t* bad : {u"#FFF", u"##FF8000", u"GG8000", u"", u"#", u"+F8000", u"FF 800", u"FF80001"}) {
        EXPECT_FALSE(RGBA::fromHex(bad, 1).has_value()) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(RGBA, WithAlphaClamps) {
    EXPECT_EQ(RGBA::red.withAlpha(-0.5), (RGBA{0.86, 0.15, 0.15, 0}));
    EXPECT_EQ(RGBA::red.withAlpha(7).a, 1.0);
    EXPECT_EQ(RGBA::yellow.withAlpha(0.3), (RGBA{1, 0.92, 0.2, 0.3}));
}

TEST(RGBA, HsbOfPrimariesGreysAndTies) {
    struct Case {
        RGBA colour;
        RGBA::HSB hsb;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 0, 1, 1}, {240, 1, 1}},
        {{1, 0, 1, 1}, {300, 1, 1}}, // r ties b: r wins, remainder keeps the sign, +360
        {{1, 1, 0, 1}, {60, 1, 1}},  // r ties g: r wins
        {{0, 1, 0, 1}, {120, 1, 1}},
        {{0.5, 0.5, 0.5, 1}, {0, 0, 0.5}},
        {{0, 0, 0, 1}, {0, 0, 0}},
        // A spread below 1e-9 has no hue but still a saturation.
        {{0.5, 0.5 + 1e-10, 0.5, 1}, {0, ((0.5 + 1e-10) - 0.5) / (0.5 + 1e-10), 0.5 + 1e-10}},
    };
    for (const Case& c : cases) {
        // Hue is in degrees, saturation and brightness in 0..1. For magenta, red is the maximum,
        // so the hue is 60 × (0 - 1) / 1 = -60, which becomes 300 after adding 360.
        const RGBA::HSB got = c.colour.hsb();
        EXPECT_DOUBLE_EQ(got.h, c.hsb.h);
        EXPECT_DOUBLE_EQ(got.s, c.hsb.s);
        EXPECT_DOUBLE_EQ(got.b, c.hsb.b);
    }
}

TEST(RGBA, FromHsbWrapsHueAndClamps) {
    EXPECT_EQ(RGBA::fromHSB(-120, 1, 1, 1), (RGBA{0, 0, 1, 1}));
    EXPECT_EQ(RGBA::fromHSB(720, 1, 1, 1), RGBA::fromHSB(0, 1, 1, 1));
    EXPECT_EQ(RGBA::fromHSB(0, 3, 1, 9), (RGBA{1, 0, 0, 1}));
    // Adding 360 to so small a negative number rounds to exactly 360 in a double, so a plain wrap
    // would leave the half-open range 0..360.
    EXPECT_EQ(RGBA::fromHSB(-1e-20, 1, 1, 1), (RGBA{1, 0, 0, 1})); // wraps to 0, not 360
    // Brightness 0.8 with saturation 0.5 puts the lowest channel at 0.4. Hue 30 is halfway through
    // its sector, so green is 0.6, giving 204, 153 and 102.
    EXPECT_EQ(RGBA::fromHSB(30, 0.5, 0.8, -1).hexRGB(), QStringLiteral("#CC9966"));
    EXPECT_EQ(RGBA::fromHSB(30, 0.5, 0.8, -1).a, 0.0);
    // Sector edges: 60, 180 and 300 start the next sector.
    EXPECT_EQ(RGBA::fromHSB(60, 1, 1, 1), (RGBA{1, 1, 0, 1}));
    EXPECT_EQ(RGBA::fromHSB(180, 1, 1, 1), (RGBA{0, 1, 1, 1}));
    EXPECT_EQ(RGBA::fromHSB(300, 1, 1, 1), (RGBA{1, 0, 1, 1}));
    EXPECT_EQ(RGBA::fromHSB(330, 1, 1, 1), (RGBA{1, 0, 0.5, 1}));
}

TEST(RGBA, HsbRoundTripsThroughFromHsb) {
    for (const RGBA& c : ostrel::ColorSwatchPalette::standard) {
        const RGBA::HSB hsb = c.hsb();
        const RGBA back = RGBA::fromHSB(hsb.h, hsb.s, hsb.b, c.a);
        // A tolerance is needed here because the trip through hue and back rounds several times.
        EXPECT_NEAR(back.r, c.r, 1e-12);
        EXPECT_NEAR(back.g, c.g, 1e-12);
        EXPECT_NEAR(back.b, c.b, 1e-12);
    }
}

TEST(PanelMetrics, ThumbnailGridArithmetic) {
    using namespace ostrel::PanelMetrics;
    EXPECT_EQ(defaultThumbnailColumns, 3);
    // Columns are the whole part of (width + gap) / (minimum + gap): 256 / 80 = 3.2 gives 3. The
    // result is at least 1, and a zero minimum also gives 1.
    EXPECT_EQ(thumbnailColumns(248, 72, 8), 3);
    EXPECT_EQ(thumbnailColumns(60, 72, 8), 1);
    EXPECT_EQ(thumbnailColumns(248, 0, 8), 1);
    EXPECT_EQ(thumbnailColumns(0, 72, 8), 1);
    EXPECT_EQ(thumbnailColumns(232, 72, 8), 3); // (232 + 8) / 80 exactly
    // A quotient that is not a number or beyond int must not stop the program.
    EXPECT_EQ(thumbnailColumns(1, 1, -1), 1);
    EXPECT_EQ(thumbnailColumns(100, 1, -1), std::numeric_limits<int>::max());
    EXPECT_EQ(thumbnailColumns(1e300, 1e-300, 0), std::numeric_limits<int>::max());
    EXPECT_EQ(thumbnailColumns(std::numeric_limits<double>::quiet_NaN(), 72, 8), 1);

    EXPECT_EQ(thumbnailWidth(0, 200, 8), 200.0);
    // Three columns have two gaps between them, so 248 - 16 = 232 is shared by three. Widths and
    // heights never drop below 1, and zero columns count as one.
    EXPECT_EQ(thumbnailWidth(3, 248, 8), 232.0 / 3);
    EXPECT_EQ(thumbnailWidth(3, -5, 8), 1.0);
    EXPECT_EQ(thumbnailWidth(40, 100, 8), 1.0);
    EXPECT_EQ(thumbnailHeight(0.5, 1.3), 1.0);
    EXPECT_EQ(thumbnailHeight(100, 1.3), 130.0);
    EXPECT_EQ(clamp(5, 160, 480), 160.0);
    EXPECT_EQ(clamp(500, 160, 480), 480.0);
    EXPECT_EQ(clamp(200, 160, 480), 200.0);
}

TEST(RGBA, JsonNeedsAllFourNumbersAndKeepsValuesUnclamped) {
    const RGBA wild{1.5, -0.25, 0.5, 2};
    EXPECT_EQ(RGBA::fromJson(wild.toJson()), wild);
    EXPECT_EQ(ostrel::json::encode(RGBA::white.toJson()), QByteArray(R"({"a":1,"b":1,"g":1,"r":1})"));
    const char* bad[] = {
        R"({"r":1,"g":1,"b":1})",
        R"({"r":1,"g":1,"b":1,"a":null})",
        R"({"r":1,"g":"1","b":1,"a":1})",
        R"([1,1,1,1])",
    };
    for (const char* text : bad) {
        // The parse result is dereferenced unchecked, so each text must be valid JSON that is
        // wrong only as a colour.
        EXPECT_FALSE(RGBA::fromJson(*ostrel::json::parse(text))) << text;
    }
    EXPECT_EQ(RGBA::fromJson(*ostrel::json::parse(R"({"r":0,"g":0,"b":0,"a":1,"hex":"#000000"})")),
              (RGBA{0, 0, 0, 1}));
}
