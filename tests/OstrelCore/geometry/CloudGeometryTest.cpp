#include <gtest/gtest.h>

#include "geometry/CloudGeometry.h"
#include "geometry/Geometry.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

using ostrel::Rect2;
using ostrel::Vec2;
namespace CloudGeometry = ostrel::CloudGeometry;
namespace Geometry = ostrel::Geometry;

namespace {

using Points = std::vector<Vec2>;

// With 7 samples a cloud of K scallops has 1 + 7K points.
qsizetype pointsFor(int scallops) {
    return 1 + 7 * static_cast<qsizetype>(scallops);
}

void expectNear(const Vec2& actual, const Vec2& expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST(CloudGeometry, ChordForIntensity) {
    struct Case {
        double intensity;
        double chord;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // clang-format off
    const Case cases[] = {
        {0, 8}, {0.2, 8}, {0.5, 8}, {8.0 / 9.0, 8}, {1, 9}, {1.5, 13.5}, {2, 18}, {5, 18},
        {inf, 18}, {nan, 8}, {-3, 8},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        EXPECT_EQ(CloudGeometry::chord(c.intensity), c.chord);
    }
}

TEST(CloudGeometry, RectangleScallopCounts) {
    struct Case {
        Rect2 rect;
        double intensity;
        int scallops;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 90, 36}, 2, 5 + 2 + 5 + 2},
        {{0, 0, 90, 36}, 1, 10 + 4 + 10 + 4},
        {{0, 0, 90, 36}, 0.5, 11 + 5 + 11 + 5},  // 36 / 8 = 4.5 goes up to 5
        {{0, 0, 27, 3}, 2, 2 + 1 + 2 + 1},       // 27 / 18 = 1.5 goes up to 2; 3 still gets 1
        {{0, 0, 26.9, 3}, 2, 1 + 1 + 1 + 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.width << "x" << c.rect.height << " at " << c.intensity);
        const QList<Vec2> outline = CloudGeometry::outline(c.rect, c.intensity, false);
        EXPECT_EQ(outline.size(), pointsFor(c.scallops));
        EXPECT_EQ(outline.front(), (Vec2{c.rect.x, c.rect.y}));
        expectNear(outline.back(), {c.rect.x, c.rect.y});
    }
}

TEST(CloudGeometry, PolygonScallopCounts) {
    // Edges of 100, sqrt(12500) = 111.8 and 50 points.
    const Points triangle{{0, 0}, {100, 0}, {0, 50}};
    struct Case {
        double intensity;
        int scallops;
    };
    // clang-format off
    const Case cases[] = {
        {2, 6 + 6 + 3},
        {1, 11 + 12 + 6},
        {0.5, 13 + 14 + 6},  // 100 / 8 = 12.5 goes up to 13
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        const QList<Vec2> outline = CloudGeometry::outline(triangle, c.intensity, false);
        EXPECT_EQ(outline.size(), pointsFor(c.scallops));
        EXPECT_EQ(outline.front(), triangle.front());
        expectNear(outline.back(), triangle.front());
    }
}

TEST(CloudGeometry, EllipseScallopCounts) {
    // A circle of radius 400: 48 edges of 2 * 400 * sin(pi / 48) = 52.3 points each.
    const Rect2 circle{0, 0, 800, 800};
    // A small ellipse: every edge is shorter than 1.5 chords, so each carries one scallop.
    const Rect2 small{10, 10, 60, 40};
    struct Case {
        Rect2 rect;
        double intensity;
        int scallops;
    };
    // clang-format off
    const Case cases[] = {
        {circle, 2, 48 * 3},
        {circle, 1, 48 * 6},
        {circle, 0.5, 48 * 7},
        {small, 2, 48},
        {small, 1, 48},
        {small, 0.5, 48},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.width << "x" << c.rect.height << " at " << c.intensity);
        const QList<Vec2> outline = CloudGeometry::ellipseOutline(c.rect, c.intensity, false);
        EXPECT_EQ(outline.size(), pointsFor(c.scallops));
        // Starts at the middle of the right edge.
        EXPECT_EQ(outline.front(), (Vec2{c.rect.maxX(), c.rect.midY()}));
        expectNear(outline.back(), {c.rect.maxX(), c.rect.midY()});
    }
}

TEST(CloudGeometry, EllipsePolygon) {
    EXPECT_EQ(CloudGeometry::ellipsePolygon({0, 0, 20, 10}, 5).size(), 12);
    EXPECT_EQ(CloudGeometry::ellipsePolygon({0, 0, 20, 10}, -1).size(), 12);
    const QList<Vec2> points = CloudGeometry::ellipsePolygon({0, 0, 20, 10}, 48);
    ASSERT_EQ(points.size(), 48);
    // Counter-clockwise from the right: a quarter turn reaches the top.
    EXPECT_EQ(points[0], (Vec2{20, 5}));
    expectNear(points[12], {10, 10});
    expectNear(points[24], {0, 5});
    expectNear(points[36], {10, 0});
    for (const Vec2& p : points)
        EXPECT_TRUE(Geometry::ellipseHit(p, {0, 0, 20, 10}, 1e-9, false));
}

TEST(CloudGeometry, BulgeDirectionIgnoresWindingAndFollowsInversion) {
    const Rect2 rect{0, 0, 90, 36};
    const std::array<Vec2, 4> c = rect.corners();
    const Points ccw(c.begin(), c.end());
    const Points cw(c.rbegin(), c.rend());
    const Points ellipse = [&] {
        const QList<Vec2> e = CloudGeometry::ellipsePolygon(rect, 48);
        return Points(e.rbegin(), e.rend());
    }();
    for (const Points* base : {&ccw, &cw, &ellipse}) {
        const QList<Vec2> outward = CloudGeometry::outline(*base, 2, false);
        const QList<Vec2> inward = CloudGeometry::outline(*base, 2, true);
        ASSERT_EQ(outward.size(), inward.size());
        size_t outside = 0;
        size_t inside = 0;
        for (const Vec2& p : outward) {
            EXPECT_FALSE(Geometry::contains(p, *base) && !Geometry::pointNearPolyline(p, *base, 1e-9, true));
            outside += !Geometry::contains(p, *base);
        }
        for (const Vec2& p : inward) {
            EXPECT_TRUE(Geometry::contains(p, *base) || Geometry::pointNearPolyline(p, *base, 1e-9, true));
            inside += Geometry::contains(p, *base);
        }
        EXPECT_GT(outside, outward.size() / 2);
        EXPECT_GT(inside, inward.size() / 2);
    }
}

TEST(CloudGeometry, ScallopsAreHalfCirclesOverTheirPieceOfTheEdge) {
    // One scallop over the bottom edge of a 10 x 10 square: centre (5, 0), radius 5, apex below.
    const Points square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const QList<Vec2> outline = CloudGeometry::scalloped(square, 8, false, 2);
    ASSERT_EQ(outline.size(), 1 + 2 * 4);
    EXPECT_EQ(outline[0], (Vec2{0, 0}));
    expectNear(outline[1], {5, -5});
    expectNear(outline[2], {10, 0});
    expectNear(outline[3], {15, 5});
    // Fewer samples than 2 still give two steps per scallop.
    EXPECT_EQ(CloudGeometry::scalloped(square, 8, false, 0), outline);
    // A chord below 8 is raised to 8: same outline as with 8.
    EXPECT_EQ(CloudGeometry::scalloped(square, 1, false, 2), outline);
}

TEST(CloudGeometry, ShortAndDegenerateBases) {
    const Points two{{0, 0}, {50, 0}};
    const Points one{{3, 4}};
    EXPECT_EQ(CloudGeometry::outline(two, 2, false), QList<Vec2>(two.begin(), two.end()));
    EXPECT_EQ(CloudGeometry::outline(one, 2, false), QList<Vec2>(one.begin(), one.end()));
    EXPECT_TRUE(CloudGeometry::outline(Points{}, 2, false).isEmpty());

    // Repeated points are degenerate edges: nothing is added for them.
    const Points repeated{{0, 0}, {0, 0}, {90, 0}, {90, 36}, {90, 36}, {0, 36}};
    EXPECT_EQ(CloudGeometry::outline(repeated, 2, false),
              CloudGeometry::outline(Rect2{0, 0, 90, 36}, 2, false));
    // All points equal: no edge at all.
    EXPECT_TRUE(CloudGeometry::outline(Points{{1, 1}, {1, 1}, {1, 1}}, 2, false).isEmpty());
}

// Outlines are recomputed on every redraw: a crafted file must not make one huge. Up to the
// cap the counts are exact; past it every edge gives up the same share and keeps one.
TEST(CloudGeometry, ScallopsPerOutlineAreCapped) {
    // The two short sides of the sliver are just over half the long edge.
    const auto scallops = [](double length) {
        const Points sliver{{0, 0}, {length, 0}, {length / 2, 1}};
        return CloudGeometry::outline(sliver, 2, false).size();
    };
    // 90000 / 18 = 5000 on the long edge and 2500 on each short one: exactly the cap.
    EXPECT_EQ(scallops(90000), pointsFor(5000 + 2500 + 2500));
    EXPECT_EQ(scallops(180000), pointsFor(5000 + 2500 + 2500));
    // Edges of about 1e25 points each ask for the cap alone: a third of it each.
    EXPECT_EQ(scallops(1e25), pointsFor(3 * 3333));

    // More edges than the cap: one scallop each, so the work stays linear in the input.
    Points zigzag;
    for (int i = 0; i < 12000; ++i)
        zigzag.push_back({i * 10.0, i % 2 == 0 ? 0.0 : 1e6});
    const QList<Vec2> outline = CloudGeometry::outline(zigzag, 2, false);
    EXPECT_EQ(outline.size(), pointsFor(12000));
    expectNear(outline.last(), zigzag.front(), 1e-6);
}

TEST(CloudGeometry, NonFiniteEdgesAreSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Every edge of this triangle is too long to measure (its length overflows).
    EXPECT_TRUE(CloudGeometry::outline(Points{{0, 0}, {1e300, 0}, {0, 1e300}}, 2, false).isEmpty());
    // Edges touching the broken vertex are skipped; the bottom (90 -> 5 scallops) and
    // the closing left edge (36 -> 2) remain.
    const QList<Vec2> outline =
        CloudGeometry::outline(Points{{0, 0}, {90, 0}, {nan, nan}, {0, 36}}, 2, false);
    EXPECT_EQ(outline.size(), pointsFor(5 + 2));
    for (const Vec2& p : outline)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // A chord that is not a number measures nothing.
    EXPECT_TRUE(CloudGeometry::scalloped(Points{{0, 0}, {90, 0}, {0, 36}}, nan, false, 7).isEmpty());
}

TEST(CloudGeometry, NearestPointOnAClosedOutline) {
    const Points square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case {
        Points outline;
        Vec2 query;
        Vec2 expected;
    };
    // clang-format off
    const Case cases[] = {
        {{}, {3, 4}, {3, 4}},
        {{{7, 7}}, {3, 4}, {7, 7}},
        {square, {5, 5}, {5, 0}},     // equally near every edge: the first wins
        {square, {3, 6}, {0, 6}},     // on the closing edge
        {square, {4, 6}, {4, 10}},    // as near the top as the closing edge: the top comes first
        {square, {-3, -4}, {0, 0}},
        {square, {12, 5}, {10, 5}},
        {square, {10, 3}, {10, 3}},   // on the outline
        {{{0, 0}, {0, 0}, {10, 0}}, {5, 1}, {5, 0}},  // repeated point: degenerate segment
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.query.x << "," << c.query.y << " on " << c.outline.size() << " points");
        EXPECT_EQ(CloudGeometry::nearestPoint(c.outline, c.query), c.expected);
    }

    // The leader of a callout leaves from the nearest point of the scalloped outline itself.
    const QList<Vec2> cloud = CloudGeometry::outline(Rect2{0, 0, 90, 36}, 2, false);
    const Vec2 foot = CloudGeometry::nearestPoint(cloud, {45, -100});
    EXPECT_NEAR(foot.x, 45, 1e-9);
    // The middle bottom scallop (chord 18) is sampled at sevenths of a half turn: the foot lies
    // on the flat top between its 3rd and 4th samples, just short of the apex at -9.
    EXPECT_NEAR(foot.y, -9 * std::sin(3 * std::numbers::pi / 7), 1e-9);
}
