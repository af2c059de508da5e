/*
 * Compares the page size and depth comment texts with exact strings, so a change in rounding,
 * separators or unit names fails here. The depth tests share one helper that builds an area
 * measurement: one table lists the texts that must come out, the other the inputs that must give
 * no text at all.
 */
#include <gtest/gtest.h>

#include "session/SessionTexts.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace kestrin;
using ostrel::LinearUnit;
using ostrel::MeasurementKind;
using ostrel::MeasurementValue;

namespace {

// The 1000 and the "x" are the same in every case and appear in no expected text, so a comment
// built from them instead of worldValue would fail.
MeasurementValue area(double worldValue, std::optional<LinearUnit> unit) {
    return MeasurementValue{MeasurementKind::area, 1000, worldValue, unit, unit.has_value(), QStringLiteral("x")};
}

} // namespace

TEST(SessionTexts, PageSizeInInches) {
    EXPECT_EQ(SessionTexts::pageSize(QRectF(0, 0, 612, 792)), QString::fromUtf8("8.50 × 11.00 in"));
    // The rectangle's origin must not count: 841.89 / 72 is 11.69 and 1190.55 / 72 is 16.54,
    // whatever the 10 and 20 are.
    EXPECT_EQ(SessionTexts::pageSize(QRectF(10, 20, 841.89, 1190.55)), QString::fromUtf8("11.69 × 16.54 in"));
    EXPECT_EQ(SessionTexts::pageSize(QRectF(0, 0, 9, 0.9)), QString::fromUtf8("0.12 × 0.01 in"))
        << "0.125 rounds to even as printf does";
    EXPECT_EQ(SessionTexts::pageSize(std::nullopt), QString::fromUtf8("—"));
}

TEST(SessionTexts, DepthCommentKeepsThreeSignificantDigits) {
    struct Case {
        double worldValue;
        std::optional<LinearUnit> unit;
        double depth;
        const char* expected;
    };
    // Volume is worldValue times depth, rounded only for display: 10.25 × 1.5 = 15.375 shows as
    // 15.4. Large and tiny results switch to exponent form, and a missing unit falls back to pt.
    const Case cases[] = {
        {75, LinearUnit::foot, 2, "Depth 2 foot · Volume 150 foot² × depth"},
        {200, std::nullopt, 3, "Depth 3 pt · Volume 600 pt² × depth"},
        {1234567, LinearUnit::millimeter, 1, "Depth 1 millimeter · Volume 1.23e+06 millimeter² × depth"},
        {1e10, LinearUnit::meter, 0.0001234, "Depth 0.000123 meter · Volume 1.23e+06 meter² × depth"},
        {0.5, LinearUnit::inch, 0.00002, "Depth 2e-05 inch · Volume 1e-05 inch² × depth"},
        {10.25, LinearUnit::centimeter, 1.5, "Depth 1.5 centimeter · Volume 15.4 centimeter² × depth"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SessionTexts::depthComment(area(c.worldValue, c.unit), c.depth), QString::fromUtf8(c.expected));
    }
}

TEST(SessionTexts, DepthCommentRefusesDepthsAndVolumesThatAreNotFinitePositiveNumbers) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double worldValue;
        double depth;
    };
    // Finite inputs are not enough: 1e308 × 10 is infinite, so the product needs its own check.
    // NaN compares false with everything, so a plain "<= 0" test would let it through.
    const Case cases[] = {
        {75, 0},   {75, -2},  {75, inf},  {75, -inf}, {75, nan}, {75, std::strtod("1e999", nullptr)},
        {1e308, 10},  // the volume overflows
        {0, 2},    {-5, 2},   {nan, 2},   {inf, 2},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(SessionTexts::depthComment(area(c.worldValue, LinearUnit::foot), c.depth))
            << c.worldValue << " × " << c.depth;
    }
}
