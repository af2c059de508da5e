#include <gtest/gtest.h>

#include "geometry/Geometry.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using ostrel::Rect2;
using ostrel::Vec2;
namespace Geometry = ostrel::Geometry;

namespace {

using Points = std::vector<Vec2>;

const Points kSquareCcw{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const Points kSquareCw{{0, 0}, {0, 10}, {10, 10}, {10, 0}};

} // namespace

TEST(Geometry, PolylineLength) {
    struct Case {
        Points points;
        bool closed;
        double expected;
    };
    const Case cases[] = {
        {{}, true, 0},
        {{{3, 4}}, true, 0},
        {{{0, 0}, {3, 4}}, false, 5},
        {{{0, 0}, {3, 4}}, true, 5}, // two points are never closed twice
        {{{0, 0}, {5, 0}, {10, 0}}, false, 10},
        {{{0, 0}, {5, 0}, {10, 0}}, true, 20}, // the way back counts
        {kSquareCcw, false, 30},
        {kSquareCcw, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points.size() << " points, closed " << c.closed);
        EXPECT_EQ(Geometry::polylineLength(c.points, c.closed), c.expected);
    }
}

TEST(Geometry, PolygonAreaIgnoresWinding) {
    struct Case {
        Points points;
        double expected;
    };
    const Case cases[] = {
        {kSquareCcw, 100},
        {kSquareCw, 100},
        {{{0, 0}, {10, 0}}, 0},
        {{{0, 0}, {4, 0}, {0, 3}}, 6},
        {{{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}}, 60}, // concave
        {{{0, 0}, {5, 0}, {10, 0}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Geometry::polygonArea(c.points), c.expected);
}

TEST(Geometry, AngleDegrees) {
    struct Case {
        Vec2 previous;
        Vec2 vertex;
        Vec2 next;
        double expected;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0}, {0, 0}, {5, 5}, 0},  // previous on the vertex
        {{3, 3}, {3, 3}, {3, 3}, 0},
        {{-5, 0}, {0, 0}, {7, 0}, 180},  // straight through
        {{5, 0}, {0, 0}, {0, 9}, 90},
        {{5, 0}, {0, 0}, {3, 3}, 45},
        {{5, 0}, {0, 0}, {2, 0}, 0},
        {{0, 0}, {1e-5, 0}, {2e-5, 1e-5}, 0},  // ray lengths' product below the threshold
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected " << c.expected);
        EXPECT_NEAR(Geometry::angleDegrees(c.previous, c.vertex, c.next), c.expected, 1e-12);
    }
}

TEST(Geometry, ProjectAndDistanceToSegment) {
    struct Case {
        Vec2 p;
        Vec2 a;
        Vec2 b;
        Vec2 foot;
        double distance;
    };
    const Case cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, {5, 0}, 3},
        {{-4, 3}, {0, 0}, {10, 0}, {0, 0}, 5},      // beyond a
        {{13, 4}, {0, 0}, {10, 0}, {10, 0}, 5},     // beyond b
        {{5, 5}, {2, 1}, {2, 1}, {2, 1}, 5},        // coinciding ends
        {{1, 1}, {2, 1}, {2 + 1e-7, 1}, {2, 1}, 1}, // ends closer than the threshold
        {{0, 10}, {0, 0}, {10, 10}, {5, 5}, std::sqrt(50.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "p " << c.p.x << "," << c.p.y);
        EXPECT_EQ(Geometry::project(c.p, c.a, c.b), c.foot);
        EXPECT_EQ(Geometry::distanceToSegment(c.p, c.a, c.b), c.distance);
    }
}

TEST(Geometry, PointNearPolyline) {
    const Points open{{0, 0}, {10, 0}, {10, 10}};
    struct Case {
        Vec2 p;
        Points points;
        double tolerance;
        bool closed;
        bool expected;
    };
    const Case cases[] = {
        {{0, 0}, {}, 100, false, false},
        {{3, 4}, {{0, 0}}, 5, false, true}, // inclusive
        {{3, 4}, {{0, 0}}, 4.99, false, false},
        {{5, 2}, open, 2, false, true},
        {{5, 2.5}, open, 2, false, false},
        {{5, 5.5}, open, 1, false, false}, // near only the closing segment
        {{5, 5.5}, open, 1, true, true},
        {{10, 5}, open, 0, false, true}, // on a segment with zero tolerance
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " closed " << c.closed);
        EXPECT_EQ(Geometry::pointNearPolyline(c.p, c.points, c.tolerance, c.closed), c.expected);
    }
}

TEST(Geometry, ContainsInPolygonByEvenOddRule) {
    // A "U" shape: the notch between x 4 and 6 above y 4 is outside.
    const Points u{{0, 0}, {10, 0}, {10, 10}, {6, 10}, {6, 4}, {4, 4}, {4, 10}, {0, 10}};
    // A bow tie crosses itself: the middle crossing is outside by even-odd.
    struct Case {
        Vec2 p;
        Points polygon;
        bool expected;
    };
    const Case cases[] = {
        {{5, 5}, kSquareCcw, true},
        {{5, 5}, kSquareCw, true},
        {{15, 5}, kSquareCcw, false},
        {{-1, 5}, kSquareCcw, false},
        {{5, 5}, {{0, 0}, {10, 10}}, false},
        {{2, 8}, u, true},
        {{5, 8}, u, false},
        {{5, 2}, u, true},
        {{2, 4}, u, true}, // at the height of the notch's horizontal edge
        {{8, 4}, u, true},
        {{5, 4.5}, u, false},
        {{8, 10}, u, false}, // at the height of the top edges: the upper end is not above
        {{-1, 4}, u, false},
        {{11, 4}, u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " in " << c.polygon.size() << " points");
        EXPECT_EQ(Geometry::contains(c.p, c.polygon), c.expected);
    }
}

TEST(Geometry, SnapAngle) {
    const Vec2 origin{0, 0};
    struct Case {
        Vec2 to;
        double step;
        Vec2 expected;
    };
    const double d125 = std::sqrt(125.0);
    const Case cases[] = {
        {{10, 4}, 45, {std::sqrt(116.0), 0}},
        {{10, 5}, 45, {d125 * std::cos(std::numbers::pi / 4), d125 * std::sin(std::numbers::pi / 4)}},
        {{10, -4}, 45, {std::sqrt(116.0), 0}},
        {{-10, 5}, 45, {-d125 * std::cos(std::numbers::pi / 4), d125 * std::sin(std::numbers::pi / 4)}},
        {{10, 4}, 0, {10, 4}},
        {{10, 4}, -45, {10, 4}},
        {{10, 4}, std::nan(""), {10, 4}},
        {{1e-10, 0}, 45, {1e-10, 0}}, // too short to have a direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << "," << c.to.y << " step " << c.step);
        const Vec2 r = Geometry::snapAngle(origin, c.to, c.step);
        EXPECT_NEAR(r.x, c.expected.x, 1e-12);
        EXPECT_NEAR(r.y, c.expected.y, 1e-12);
    }
    // Snapping is about the start point, not the origin.
    const Vec2 moved = Geometry::snapAngle({100, 50}, {110, 54}, 45);
    EXPECT_NEAR(moved.x, 100 + std::sqrt(116.0), 1e-12);
    EXPECT_NEAR(moved.y, 50, 1e-12);
}

TEST(Geometry, SnapAngleRoundsHalfStepsAwayFromZero) {
    const double step = 90;
    const double s = step * std::numbers::pi / 180.0;
    ASSERT_EQ(std::atan2(1.0, 1.0) / s, 0.5);
    ASSERT_EQ(std::atan2(-1.0, 1.0) / s, -0.5);
    const Vec2 up = Geometry::snapAngle({0, 0}, {1, 1}, step);
    const Vec2 down = Geometry::snapAngle({0, 0}, {1, -1}, step);
    EXPECT_NEAR(up.x, 0, 1e-12);
    EXPECT_NEAR(up.y, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(down.x, 0, 1e-12);
    EXPECT_NEAR(down.y, -std::sqrt(2.0), 1e-12);
}

TEST(Geometry, SnapAngleWithAStepTooSmallForAnyCountReturnsTheInput) {
    // The step count overflows every integer type; it stays a double and the point comes back as given.
    for (const double step : {1e-300, 4.9e-324, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(step);
        const Vec2 r = Geometry::snapAngle({0, 0}, {10, 4}, step);
        EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y));
    }
    EXPECT_EQ(Geometry::snapAngle({0, 0}, {10, 4}, 4.9e-324), (Vec2{10, 4}));
}

TEST(Geometry, Simplify) {
    struct Case {
        Points points;
        double minDistance;
        Points expected;
    };
    const Case cases[] = {
        {{}, 0.75, {}},
        {{{1, 2}}, 0.75, {{1, 2}}},
        {{{0, 0}, {0.5, 0}, {1, 0}}, 0.75, {{0, 0}, {1, 0}}},
        {{{0, 0}, {0.5, 0}}, 0.75, {{0, 0}, {0.5, 0}}}, // the end point is always kept
        {{{0, 0}, {0.75, 0}, {1, 0}, {1.5, 0}},
         0.75,
         {{0, 0}, {0.75, 0}, {1.5, 0}}},                        // exactly at the minimum stays
        {{{0, 0}, {0.2, 0}, {0.4, 0}, {0, 0}}, 0.75, {{0, 0}}}, // ends where the last kept point is
        {{{0, 0}, {1, 0}, {1, 0}, {2, 0}}, 0, {{0, 0}, {1, 0}, {1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points.size() << " points");
        const QList<Vec2> result = Geometry::simplify(c.points, c.minDistance);
        EXPECT_EQ(Points(result.begin(), result.end()), c.expected);
    }
}

TEST(Geometry, CentroidIsTheMeanOfThePoints) {
    EXPECT_EQ(Geometry::centroid(Points{}), Vec2::zero);
    EXPECT_EQ(Geometry::centroid(Points{{3, 4}}), (Vec2{3, 4}));
    // Not the area centroid: the extra vertex on the bottom edge pulls the mean down.
    EXPECT_EQ(Geometry::centroid(Points{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}), (Vec2{5, 4}));
}

TEST(Geometry, EllipseHit) {
    const Rect2 rect{0, 0, 20, 10}; // semi-axes 10 and 5, centre (10, 5)
    struct Case {
        Vec2 p;
        Rect2 rect;
        double tolerance;
        bool filled;
        bool expected;
    };
    const Case cases[] = {
        {{10, 5}, rect, 1, true, true},
        {{10, 5}, rect, 1, false, false},
        {{20, 5}, rect, 0, false, true},  // on the ellipse
        {{21, 5}, rect, 5, false, true},  // r = 1.1, band 5/5 = 1
        {{10, 11}, rect, 1, false, true}, // r = 1.2, band 1/5 = 0.2 inclusive
        {{10, 11.5}, rect, 1, false, false},
        {{20, 10}, rect, 0.1, true, false}, // the box corner is outside
        {{21, 5}, rect, -3, false, false},  // a negative tolerance is no band
        {{0, 0}, {0, 0, 0, 10}, 100, true, false},
        {{0, 0}, {0, 0, 10, 1e-9}, 100, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << " filled " << c.filled);
        EXPECT_EQ(Geometry::ellipseHit(c.p, c.rect, c.tolerance, c.filled), c.expected);
    }
}

TEST(Geometry, NearRectEdge) {
    const Rect2 rect{0, 0, 20, 10};
    struct Case {
        Vec2 p;
        double tolerance;
        bool expected;
    };
    // clang-format off
    const Case cases[] = {
        {{10, -2}, 2, true},  // bottom
        {{22, 5}, 2, true},  // right
        {{10, 12}, 2, true},  // top
        {{-2, 5}, 2, true},  // left, the closing edge
        {{10, 5}, 2, false},  // the middle is far from every edge
        {{10, 5}, 5, true},
        {{22, 12}, 2, false},  // beyond a corner diagonally
        {{21, 11}, 2, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
        EXPECT_EQ(Geometry::nearRectEdge(rect, c.p, c.tolerance), c.expected);
    }
}

TEST(Geometry, ScaleBetweenRectangles) {
    const Points points{{0, 0}, {10, 5}, {5, 2.5}};
    const QList<Vec2> scaled = Geometry::scale(points, {0, 0, 10, 5}, {100, 200, 20, 50});
    EXPECT_EQ(scaled, (QList<Vec2>{{100, 200}, {120, 250}, {110, 225}}));

    // A vertical line has no width: every x lands on the target's x.
    const Points line{{3, 0}, {3, 10}};
    EXPECT_EQ(Geometry::scale(line, {3, 0, 0, 10}, {50, 0, 8, 20}), (QList<Vec2>{{50, 0}, {50, 20}}));
    EXPECT_EQ(Geometry::scale(line, {3, 0, 0, 0}, {50, 60, 8, 20}), (QList<Vec2>{{50, 60}, {50, 60}}));
    EXPECT_TRUE(Geometry::scale(Points{}, {0, 0, 1, 1}, {0, 0, 2, 2}).isEmpty());
}
