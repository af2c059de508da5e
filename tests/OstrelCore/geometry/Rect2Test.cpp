/*
 * Pins down a rectangle held as its minimum corner plus a size, from which edges, centre and
 * corners are derived. Rectangles are built from two points or a point set, then merged, resized
 * and queried with inclusive bounds. The last tests cover hashing that agrees with equality and a
 * JSON form that is read back strictly. Each test makes its own values, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include "geometry/Rect2.h"
#include "support/Json.h"

#include <vector>

using ostrel::Rect2;
using ostrel::Vec2;

TEST(Rect2, DerivedValuesAndCornerOrder) {
    const Rect2 r{10, 20, 30, 40};
    EXPECT_EQ(r.minX(), 10);
    EXPECT_EQ(r.minY(), 20);
    EXPECT_EQ(r.maxX(), 40);
    EXPECT_EQ(r.maxY(), 60);
    EXPECT_EQ(r.center(), (Vec2{25, 40}));
    // Corners start at the minimum and run along the bottom edge first, which is counter-clockwise
    // with y pointing up.
    const std::array<Vec2, 4> expected{Vec2{10, 20}, Vec2{40, 20}, Vec2{40, 60}, Vec2{10, 60}};
    EXPECT_EQ(r.corners(), expected);
    EXPECT_EQ(Rect2::zero, (Rect2{0, 0, 0, 0}));
}

TEST(Rect2, FromTwoPointsInAnyOrder) {
    const Rect2 expected{1, 2, 4, 6};
    EXPECT_EQ(Rect2::from({1, 2}, {5, 8}), expected);
    EXPECT_EQ(Rect2::from({5, 8}, {1, 2}), expected);
    EXPECT_EQ(Rect2::from({1, 8}, {5, 2}), expected);
    // Equal points give a zero-size rectangle that keeps its position.
    EXPECT_EQ(Rect2::from({3, 3}, {3, 3}), (Rect2{3, 3, 0, 0}));
}

TEST(Rect2, Enclosing) {
    struct Case {
        std::vector<Vec2> points;
        double padding;
        Rect2 expected;
    };
    // Padding is added on every side, so it counts twice in the size: the 7 x 8 box of the last
    // row becomes 9 x 10 with padding 1.
    const Case cases[] = {
        {{}, 5, Rect2::zero}, // the margin is not applied to nothing
        {{{3, 4}}, 2, {1, 2, 4, 4}},
        {{{3, 4}}, 0, {3, 4, 0, 0}},
        {{{5, -1}, {-2, 7}, {1, 1}}, 0, {-2, -1, 7, 8}},
        {{{5, -1}, {-2, 7}, {1, 1}}, 1, {-3, -2, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points.size() << " points, padding " << c.padding);
        EXPECT_EQ(Rect2::enclosing(c.points, c.padding), c.expected);
    }
}

TEST(Rect2, UnitedIgnoresZeroSizePlaceholders) {
    struct Case {
        Rect2 a;
        Rect2 b;
        Rect2 expected;
    };
    // Only a rectangle with both sizes zero is skipped. In the fourth row x spans 0 to 15 and y
    // spans -5 to 10, hence 15 x 15.
    const Case cases[] = {
        {{5, 5, 0, 0}, {10, 10, 2, 2}, {10, 10, 2, 2}},
        {{10, 10, 2, 2}, {5, 5, 0, 0}, {10, 10, 2, 2}},
        {{5, 5, 0, 0}, {1, 1, 0, 0}, {1, 1, 0, 0}}, // empty receiver: argument unchanged
        {{0, 0, 10, 10}, {5, -5, 10, 2}, {0, -5, 15, 15}},
        {{0, 0, 0, 10}, {5, 0, 0, 10}, {0, 0, 5, 10}}, // a line has extent, it is not empty
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.united(c.b), c.expected);
}

TEST(Rect2, ExpandedGrowsAndShrinks) {
    EXPECT_EQ((Rect2{10, 10, 20, 20}.expanded(2)), (Rect2{8, 8, 24, 24}));
    // A negative margin moves each side inwards: 20 - 2 * 3 = 14.
    EXPECT_EQ((Rect2{10, 10, 20, 20}.expanded(-3)), (Rect2{13, 13, 14, 14}));
}

TEST(Rect2, ContainsWithInclusiveBoundsAndTolerance) {
    const Rect2 r{0, 0, 10, 5};
    struct Case {
        Vec2 p;
        double tolerance;
        bool expected;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0}, 0, true},
        {{10, 5}, 0, true},
        {{5, 2}, 0, true},
        {{10.001, 2}, 0, false},
        {{5, -0.001}, 0, false},
        {{12, 2}, 2, true},
        {{-2, 7}, 2, true},
        {{12.5, 2}, 2, false},
        {{5, 2}, -2, true},
        {{1, 2}, -2, false},  // a negative tolerance shrinks
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " t=" << c.tolerance);
        // With tolerance -2 the accepted range is x 2 to 8 and y 2 to 3, so {5, 2} still passes on
        // the bound and {1, 2} fails.
        EXPECT_EQ(r.contains(c.p, c.tolerance), c.expected);
    }
}

TEST(Rect2, IntersectsWhenTouching) {
    const Rect2 r{0, 0, 10, 10};
    struct Case {
        Rect2 other;
        bool expected;
    };
    // clang-format off
    const Case cases[] = {
        {{5, 5, 10, 10}, true},
        {{10, 0, 5, 5}, true},  // shares the right edge
        {{10, 10, 1, 1}, true},  // shares only a corner
        {{10.5, 0, 5, 5}, false},
        {{0, -3, 5, 2.9}, false},
        {{2, 2, 1, 1}, true},  // inside
        {{-5, -5, 20, 20}, true},  // around
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(r.intersects(c.other), c.expected);
        // The answer must not depend on which rectangle is asked.
        EXPECT_EQ(c.other.intersects(r), c.expected);
    }
}

TEST(Rect2, HashTreatsSignedZerosAlike) {
    // 0.0 and -0.0 compare equal, so their hashes must match or hashed containers would miss equal
    // keys.
    EXPECT_EQ(qHash(Rect2{0.0, -0.0, 1, 1}), qHash(Rect2{-0.0, 0.0, 1, 1}));
    EXPECT_NE(qHash(Rect2{1, 2, 3, 4}), qHash(Rect2{2, 1, 3, 4}));
    EXPECT_EQ(std::hash<Rect2>{}(Rect2{1, 2, 3, 4}), qHash(Rect2{1, 2, 3, 4}));
}

TEST(Rect2, JsonRoundTripAndStrictMembers) {
    // QJsonObject keeps its keys sorted, which is why height comes first.
    EXPECT_EQ(ostrel::json::encode(Rect2{1, 2, 3.5, 4}.toJson()),
              QByteArray(R"({"height":4,"width":3.5,"x":1,"y":2})"));
    EXPECT_EQ(Rect2::fromJson(Rect2{0.1, -0.2, 1e-9, 7}.toJson()), (Rect2{0.1, -0.2, 1e-9, 7}));

    struct Case {
        const char* text;
        std::optional<Rect2> expected;
    };
    // Unknown members are ignored, but a missing or non-numeric one rejects the whole rectangle.
    const Case cases[] = {
        {R"({"x":1,"y":2,"width":3,"height":4,"extra":true})", Rect2{1, 2, 3, 4}},
        {R"({"x":1,"y":2,"width":3})", std::nullopt},
        {R"({"x":1,"y":2,"width":3,"height":"4"})", std::nullopt},
        {R"({"x":1,"y":2,"width":null,"height":4})", std::nullopt},
        {R"("rect")", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QJsonValue> value = ostrel::json::parse(c.text);
        // Stops here if the text does not parse, so a nullopt below can only come from fromJson
        // and the dereference is valid.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(Rect2::fromJson(*value), c.expected);
    }
}
