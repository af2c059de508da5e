/*
 * Checks that head returns wing, tip, wing in that order, each wing lying the given length from
 * the tip and turned by the angle to one side of the reversed shaft.
 */
#include <gtest/gtest.h>

#include "geometry/ArrowGeometry.h"

#include <cmath>
#include <numbers>

using ostrel::Vec2;
namespace ArrowGeometry = ostrel::ArrowGeometry;

TEST(ArrowGeometry, WingsSitAroundTheReversedShaft) {
    // The sine of 30 degrees is 0.5, so length 5 puts the wings 2.5 off the shaft and 5 * c30
    // behind the tip.
    const double c30 = std::cos(std::numbers::pi / 6);
    struct Case {
        Vec2 from;
        Vec2 to;
        double length;
        double angle;
        Vec2 wing1;
        Vec2 wing2;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0}, {10, 0}, 5, 30, {10 - 5 * c30, -2.5}, {10 - 5 * c30, 2.5}},
        {{10, 0}, {0, 0}, 5, 30, {5 * c30, 2.5}, {5 * c30, -2.5}},
        {{0, 0}, {0, 10}, 4, 90, {4, 10}, {-4, 10}},
        {{0, 0}, {10, 0}, 0.2, 30, {10 - c30, -0.5}, {10 - c30, 0.5}},  // raised to length 1
        {{0, 0}, {10, 0}, 6, 0, {4, 0}, {4, 0}},                        // both on the shaft
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.to.x << "," << c.to.y << " length " << c.length);
        const std::array<Vec2, 3> head = ArrowGeometry::head(c.from, c.to, c.length, c.angle);
        // The tip must come back unchanged, while the wings are compared with a tolerance for
        // rounding.
        EXPECT_EQ(head[1], c.to);
        EXPECT_NEAR(head[0].x, c.wing1.x, 1e-12);
        EXPECT_NEAR(head[0].y, c.wing1.y, 1e-12);
        EXPECT_NEAR(head[2].x, c.wing2.x, 1e-12);
        EXPECT_NEAR(head[2].y, c.wing2.y, 1e-12);
    }
}

TEST(ArrowGeometry, ShaftWithoutDirectionGivesThreeTips) {
    const Vec2 tip{7, 3};
    const std::array<Vec2, 3> expected{tip, tip, tip};
    EXPECT_EQ(ArrowGeometry::head(tip, tip, 10, 30), expected);
    // A shaft of 1e-13 is not zero, yet it counts as having no direction.
    EXPECT_EQ(ArrowGeometry::head({7 + 1e-13, 3}, tip, 10, 30), expected);
}
