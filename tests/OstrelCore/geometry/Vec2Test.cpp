/*
 * Checks the arithmetic, normalising, rotation, hashing and JSON form of Vec2. The tests share no
 * state and can run in any order. Results are compared exactly except for rotation, where sine and
 * cosine bring rounding, so even a reordered multiplication inside Vec2 can show up here.
 */
#include <gtest/gtest.h>

#include "geometry/Vec2.h"
#include "support/Json.h"

#include <QSet>

#include <cmath>
#include <numbers>
#include <unordered_set>

using ostrel::Vec2;

TEST(Vec2, Arithmetic) {
    const Vec2 a{3, 4};
    const Vec2 b{-1, 2};
    EXPECT_EQ(a + b, (Vec2{2, 6}));
    EXPECT_EQ(a - b, (Vec2{4, 2}));
    EXPECT_EQ(a * 2.0, (Vec2{6, 8}));
    EXPECT_EQ(a / 2.0, (Vec2{1.5, 2}));
    EXPECT_EQ(a.dot(b), 5.0);
    EXPECT_EQ(a.length(), 5.0);
    EXPECT_EQ(a.distance(b), std::sqrt(20.0));
    EXPECT_EQ(Vec2::zero, (Vec2{0, 0}));
}

TEST(Vec2, NormalizedGivesZeroBelowTheLengthThreshold) {
    // Short vectors collapse to zero instead of being scaled up: length 1e-13 gives (0, 0), while
    // 2e-12 still gives a unit vector, so the cut-off lies between the two.
    struct Case {
        Vec2 v;
        Vec2 expected;
    };
    const Case cases[] = {
        {{3, 4}, {0.6000000000000001, 0.8}}, // multiplied by 1/5, not divided by 5
        {{0, 0}, {0, 0}},
        {{1e-13, 0}, {0, 0}},
        {{2e-12, 0}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y);
        EXPECT_EQ(c.v.normalized(), c.expected);
    }
}

TEST(Vec2, RotatedTurnsCounterClockwiseAboutTheCentre) {
    const Vec2 centre{1, 1};
    struct Case {
        Vec2 p;
        double radians;
        Vec2 expected;
    };
    const Case cases[] = {
        {{2, 1}, std::numbers::pi / 2, {1, 2}},
        {{2, 1}, std::numbers::pi, {0, 1}},
        {{2, 1}, -std::numbers::pi / 2, {1, 0}},
        {{1, 1}, 1.0, {1, 1}},
    };
    for (const Case& c : cases) {
        // The offset from the centre is what turns: (2, 1) less (1, 1) is (1, 0), a quarter turn
        // makes it (0, 1), and adding the centre back gives (1, 2).
        const Vec2 r = c.p.rotated(centre, c.radians);
        EXPECT_NEAR(r.x, c.expected.x, 1e-12);
        EXPECT_NEAR(r.y, c.expected.y, 1e-12);
    }
}

TEST(Vec2, HashTreatsSignedZerosAlikeAndKeepsFieldOrder) {
    // 0.0 == -0.0, so equal vectors must hash alike, or a hashed set could hold both.
    EXPECT_EQ(qHash(Vec2{0.0, 1.0}), qHash(Vec2{-0.0, 1.0}));
    EXPECT_EQ(std::hash<Vec2>{}(Vec2{0.0, -0.0}), std::hash<Vec2>{}(Vec2{-0.0, 0.0}));
    EXPECT_NE(qHash(Vec2{1.0, 2.0}), qHash(Vec2{2.0, 1.0}));
    const QSet<Vec2> set{{0.0, 0.0}, {-0.0, 0.0}, {1.0, 2.0}};
    EXPECT_EQ(set.size(), 2);
    const std::unordered_set<Vec2> stdSet{{0.0, 0.0}, {-0.0, -0.0}};
    EXPECT_EQ(stdSet.size(), 1u);
}

TEST(Vec2, JsonRoundTripAndStrictMembers) {
    EXPECT_EQ(ostrel::json::encode(Vec2{1.5, -2}.toJson()), QByteArray(R"({"x":1.5,"y":-2})"));
    EXPECT_EQ(Vec2::fromJson(Vec2{0.1, 1e300}.toJson()), (Vec2{0.1, 1e300}));

    struct Case {
        const char* text;
        std::optional<Vec2> expected;
    };
    const Case cases[] = {
        {R"({"x":3,"y":4})", Vec2{3, 4}},     {R"({"y":4,"x":3,"z":"ignored"})", Vec2{3, 4}},
        {R"({"x":3})", std::nullopt},         {R"({"x":3,"y":null})", std::nullopt},
        {R"({"x":"3","y":4})", std::nullopt}, {R"([3,4])", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QJsonValue> value = ostrel::json::parse(c.text);
        // The text must parse first, so that a nullopt below can come only from fromJson.
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(Vec2::fromJson(*value), c.expected);
    }
}
