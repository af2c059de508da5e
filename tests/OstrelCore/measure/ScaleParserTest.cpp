/*
 * Checks that ScaleParser::parse turns typed drawing scales into a PageScale, or into an error
 * when the text is blank or not understood. Accepted texts run through tables of rows into
 * expectScale, which compares each part of the result; rejected ones go through errorOf, which
 * reduces a result to its error. The expected factor is paper points per world unit, at 72 points
 * to the inch, so 1/4" = 1' gives 0.25 * 72 / 1 = 18. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include "measure/ScaleParser.h"

#include "PageScalePrinter.h"

#include <limits>

using namespace ostrel;

namespace {

// One text that must parse, with the parts of the scale it must give. The label can differ from
// the text: white space is tidied, curly marks become ASCII ones, and a ratio's number is
// rewritten, so "1 : 100.0" is labelled "1:100".
struct Accepted {
    const char* text;
    double pointsPerUnit;
    LinearUnit unit;
    LengthDisplay length;
    qint64 places;
    const char* label;
};

// Compares one row with its parsed scale. The trace puts the row's text into each failure message,
// which is otherwise the same for the whole table.
void expectScale(const Accepted& c) {
    SCOPED_TRACE(c.text);
    const ScaleParseResult result = ScaleParser::parse(QString::fromUtf8(c.text));
    const PageScale* scale = std::get_if<PageScale>(&result);
    // A failed assertion leaves only this helper, so the null pointer is not read below and the
    // caller's loop still goes on to the next row.
    ASSERT_TRUE(scale);
    // This is an exact comparison of doubles with no tolerance. Changing the order of the parser's
    // multiplications and divisions can alter the last bit and fail here.
    EXPECT_EQ(scale->pointsPerUnit, c.pointsPerUnit);
    EXPECT_EQ(scale->unit, c.unit);
    EXPECT_EQ(scale->display, DisplayStyle(c.length, c.places, 16));
    EXPECT_EQ(scale->label.toStdString(), c.label);
    EXPECT_EQ(scale->source, ScaleSource::custom);
}

// Gives the error by value, since the result it points into is local. A text that parses after all
// yields an error carrying "<parsed>", which is none of the inputs tried below, so the comparison
// fails and the message shows why.
ScaleParseError errorOf(const QString& text) {
    const ScaleParseResult result = ScaleParser::parse(text);
    const ScaleParseError* error = std::get_if<ScaleParseError>(&result);
    return error ? *error : ScaleParseError{ScaleParseError::Kind::unrecognized, QStringLiteral("<parsed>")};
}

constexpr LengthDisplay decimal = LengthDisplay::decimal;
constexpr LengthDisplay feetInches = LengthDisplay::feetInches;

} // namespace

TEST(ScaleParser, ReadsRatios) {
    // A ratio is read in meters: one inch is 72 points and 0.0254 m, so 1:100 gives 72 / (100 *
    // 0.0254) = 28.346... points per meter.
    const Accepted cases[] = {
        {"1:100", 28.346456692913385, LinearUnit::meter, decimal, 2, "1:100"},
        {"1 : 50", 56.69291338582677, LinearUnit::meter, decimal, 2, "1:50"},
        {"1 : 100.0", 28.346456692913385, LinearUnit::meter, decimal, 2, "1:100"},
        {"1:100.", 28.346456692913385, LinearUnit::meter, decimal, 2, "1:100"},
        {"1:12.5", 226.77165354330708, LinearUnit::meter, decimal, 2, "1:12.5"},
        {"1:.5", 5669.291338582678, LinearUnit::meter, decimal, 2, "1:0.5"},
        {"1:0.1", 72 / (0.1 * 0.0254), LinearUnit::meter, decimal, 2, "1:0.1"},
        {"1:1", 72 / 0.0254, LinearUnit::meter, decimal, 2, "1:1"},
        {"\n  1:200 \t", 14.173228346456693, LinearUnit::meter, decimal, 2, "1:200"},
    };
    for (const Accepted& c : cases) {
        expectScale(c);
    }
}

TEST(ScaleParser, RatioNumbersBeyondIntegerRangeKeepTheirDigits) {
    // Whole numbers past 64 bits, or too long for a double, must not stop the program.
    const Accepted cases[] = {
        {"1:10000000000000000000", 72 / (1e19 * 0.0254), LinearUnit::meter, decimal, 2, "1:10000000000000000000"},
        {"1:9223372036854775808", 72 / (9223372036854775808.0 * 0.0254), LinearUnit::meter, decimal, 2,
         "1:9223372036854775808"},
    };
    for (const Accepted& c : cases) {
        expectScale(c);
    }
    // 400 nines exceed the largest double, about 1.8e308, so the number becomes infinite and 72
    // divided by it is 0. The text still counts as a scale, with a factor of 0.0, and the label
    // keeps all 400 digits.
    const std::string nines(400, '9');
    const ScaleParseResult result = ScaleParser::parse(QString::fromStdString("1:" + nines));
    const PageScale* scale = std::get_if<PageScale>(&result);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->pointsPerUnit, 0.0);
    EXPECT_EQ(scale->label.toStdString(), "1:" + nines);
}

TEST(ScaleParser, ReadsPaperAndWorldQuantities) {
    // The factor is paper inches * 72 / world length in the world side's unit: 1" = 1' 6" gives 72
    // / 1.5 = 48, and 1" = 2'6 gives 72 / 2.5 = 28.8, the last 6 counting as inches without a
    // mark. The world unit also picks the display: feet use feet and inches unless the scale is an
    // engineering one, and millimeters show no decimal places. The inch limit has a small
    // tolerance, so 0.999" to 10' is still decimal while 0.998" is not.
    const Accepted cases[] = {
        // Typographic primes and curly quotes read like the ASCII marks.
        {"1/4″ = 1′-0″", 18, LinearUnit::foot, feetInches, 2, "1/4\" = 1'-0\""},
        {"1/4“ = 1‘-0”", 18, LinearUnit::foot, feetInches, 2, "1/4\" = 1'-0\""},
        {"1/4˝ = 1’-0˝", 18, LinearUnit::foot, feetInches, 2, "1/4\" = 1'-0\""},
        {"1/4″=1′-0″", 18, LinearUnit::foot, feetInches, 2, "1/4\"=1'-0\""},
        {"1/4″ =   1′-0″", 18, LinearUnit::foot, feetInches, 2, "1/4\" = 1'-0\""},
        {"3 / 16\" = 1'", 13.5, LinearUnit::foot, feetInches, 2, "3 / 16\" = 1'"},
        {"1 1/2″ = 1′-0″", 108, LinearUnit::foot, feetInches, 2, "1 1/2\" = 1'-0\""},
        {"1\" = 1' 6\"", 48, LinearUnit::foot, feetInches, 2, "1\" = 1' 6\""},
        {"1\" = 2'6", 28.8, LinearUnit::foot, feetInches, 2, "1\" = 2'6"},
        {"6\" = 0'-6\"", 864, LinearUnit::foot, feetInches, 2, "6\" = 0'-6\""},
        {"1\" = 1/2'", 144, LinearUnit::foot, feetInches, 2, "1\" = 1/2'"},
        {"12.\" = 1'", 864, LinearUnit::foot, feetInches, 2, "12.\" = 1'"},
        {".5\" = 1'", 36, LinearUnit::foot, feetInches, 2, ".5\" = 1'"},
        // An inch or more to ten feet or more is an engineering scale.
        {"1″ = 20′", 3.6, LinearUnit::foot, decimal, 2, "1\" = 20'"},
        {"1″ = 8′", 9, LinearUnit::foot, feetInches, 2, "1\" = 8'"},
        {"1\" = 9.99'", 72 / 9.99, LinearUnit::foot, feetInches, 2, "1\" = 9.99'"},
        {"1/2\" = 20'", 1.8, LinearUnit::foot, feetInches, 2, "1/2\" = 20'"},
        {"0.999\" = 10'", 0.999 * 72 / 10, LinearUnit::foot, decimal, 2, "0.999\" = 10'"},
        {"0.998\" = 10'", 0.998 * 72 / 10, LinearUnit::foot, feetInches, 2, "0.998\" = 10'"},
        // Unit words in any letter case.
        {"10 mm = 1 m", 28.346456692913385, LinearUnit::meter, decimal, 2, "10 mm = 1 m"},
        {"1 in = 100 mm", 0.72, LinearUnit::millimeter, decimal, 0, "1 in = 100 mm"},
        {"1 Inches = 10 FT", 7.2, LinearUnit::foot, decimal, 2, "1 Inches = 10 FT"},
        {"1 inch = 4 feet", 18, LinearUnit::foot, feetInches, 2, "1 inch = 4 feet"},
        {"1 ft = 100 foot", 8.64, LinearUnit::foot, decimal, 2, "1 ft = 100 foot"},
        {"1\" = 1 inches", 72, LinearUnit::inch, decimal, 2, "1\" = 1 inches"},
        {"1 cm = 1 centimeters", 28.346456692913385, LinearUnit::centimeter, decimal, 2, "1 cm = 1 centimeters"},
        {"2 Millimeters = 1 METERS", 2 * (1 / 25.4) * 72, LinearUnit::meter, decimal, 2, "2 Millimeters = 1 METERS"},
        {"1 millimeter = 1 meter", (1 / 25.4) * 72, LinearUnit::meter, decimal, 2, "1 millimeter = 1 meter"},
        {"5 centimeter = 1 cm", 5 * (1 / 2.54) * 72, LinearUnit::centimeter, decimal, 2, "5 centimeter = 1 cm"},
        // Blanks and tabs inside parts; white space runs tidied in the label.
        {"1\t\" = 1 ft\t ", 72, LinearUnit::foot, feetInches, 2, "1 \" = 1 ft"},
        {"1 m  =\n2 m", 1 / 0.0254 * 72 / 2, LinearUnit::meter, decimal, 2, "1 m = 2 m"},
    };
    for (const Accepted& c : cases) {
        expectScale(c);
    }
}

TEST(ScaleParser, EmptyTexts) {
    // The em space U+2003 counts as white space too, so trimming must not stop at the ASCII
    // blanks.
    for (const char* text : {"", "   ", "\n", " \t\r\n ", "\u2003"}) {
        EXPECT_EQ(errorOf(QString::fromUtf8(text)), ScaleParseError::empty()) << text;
    }
}

TEST(ScaleParser, UnrecognizedTextsCarryTheInputUnchanged) {
    // Blanks are allowed around the colon of a ratio, but a tab is not. Signs, exponents, digit
    // grouping and non-ASCII digits are refused, as is a zero on either side of "=".
    const char* const texts[] = {
        "  abc  ",
        // Not ratios, and without "=".
        "1:0", "2:100", "1:-5", "1:1e3", "1:1,000", "1:", "1:.", "1:1.2.3", "1:\t100", "1:+5",
        "1:１００", "1:½", "1;100", "11:100",
        // Broken fractions, extra parts, values not above 0.
        "1/0″ = 1′", "1 1/0″ = 1′", "1/″ = 1′", "1″ = 1′ = 2", "0″ = 1′", "1″ = 0′", "0/4\" = 1'",
        "= 1'", "1\" =", "=1\"=1'", "1\" 1'",
        // Parts that are no quantity.
        "1 yd = 1 ft", "1\" = 1 ftx", "1\" = 1 ft x", "1\" = 1", "\" = 1'", "-1\" = 1'", "1e2\" = 1'",
        "½\" = 1'", "1\" = 1'-6\" extra", "1\" = '", "1\" = 1'-x", "1\" = 1'\"\"", "1..5\" = 1'",
        "1:100 = 1 m", "1\" = 1 m m", "1 / 2 / 3\" = 1'",
    };
    for (const char* text : texts) {
        const QString input = QString::fromUtf8(text);
        // The error holds the text as typed: "  abc  " keeps its outer blanks, unlike the label of
        // an accepted scale.
        EXPECT_EQ(errorOf(input), ScaleParseError::unrecognized(input)) << text;
    }
}
