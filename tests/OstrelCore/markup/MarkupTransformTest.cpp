/*
 * Checks moving and resizing of markups: which points follow a handle, when a request leaves the
 * shape alone and how the measurement keeps up. Most tests take a sample, swap in a simple shape
 * through shaped, apply one translation or one handle drag and compare the exact result. Box
 * shapes, point lists and shapes with handles of their own each have a test, followed by
 * measurement, rotation and non-finite input. Coordinates are page points with y growing upwards,
 * so the top edge has the larger y.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"
#include "markup/MarkupHitTesting.h"
#include "markup/MarkupTransform.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace ostrel;
using G = MarkupGeometry;
using K = Handle::Kind;
namespace MT = MarkupTransform;

namespace {

// Replaces just the geometry. The measurement stays that of the kind's sample shape, and nothing
// requires the kind and the new shape to match.
Markup shaped(MarkupKind kind, MarkupGeometry geometry) {
    Markup m = samples::sampleMarkup(kind);
    m.geometry = std::move(geometry);
    return m;
}

// 10 page points to the foot.
PageScale tenPerFoot() {
    PageScale s;
    s.pointsPerUnit = 10;
    s.unit = LinearUnit::foot;
    return s;
}

// For tests that look at the geometry alone, without a page scale.
Markup resizedShape(const Markup& m, Handle h, Vec2 p) {
    return MT::resized(m, h, p, std::nullopt);
}

} // namespace

TEST(MarkupTransform, TranslatedMovesEveryPointAndKeepsTheRest) {
    const Vec2 d{3, -2};
    struct Case {
        MarkupKind kind;
        MarkupGeometry moved; // the sample shape moved by d
    };
    // Positions shift by (3, -2) and sizes stay. A callout's tip moves along with its box, from
    // (20, 20) to (23, 18), and a cumulus moves both its outline and its text box.
    const Case cases[] = {
        {MarkupKind::pen, G::Stroke{{{13, 8}, {23, 23}, {38, 20}, {53, 38}}}},
        {MarkupKind::highlight, G::Quads{{{75, 698, 200, 12}, {75, 684, 150, 12}}}},
        {MarkupKind::textBox, G::Text{{103, 498, 160, 64}, QStringLiteral("Verify dimension on site"), std::nullopt}},
        {MarkupKind::callout, G::Text{{103, 98, 160, 64}, QStringLiteral("See detail 4/A-501"), Vec2{23, 18}}},
        {MarkupKind::cloud, G::Cloud{{203, 298, 120, 80}}},
        {MarkupKind::cumulus,
         G::Cumulus{{{303, 298}, {403, 298}, {403, 378}, {303, 378}}, {423, 398, 140, 40}, QStringLiteral("Rev 2")}},
        {MarkupKind::rectangle, G::Rectangle{{3, -2, 100, 50}}},
        {MarkupKind::ellipse, G::Ellipse{{53, 58, 80, 40}}},
        {MarkupKind::line, G::Line{{3, -2}, {103, -2}}},
        {MarkupKind::polygon, G::Path{{{3, -2}, {63, -2}, {33, 38}}, true}},
        {MarkupKind::polyline, G::Path{{{3, -2}, {53, -2}, {53, 48}}, false}},
        {MarkupKind::count, G::Count{{53, 48}, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.kind).toStdString());
        Markup original = samples::sampleMarkup(c.kind);
        // Rotation and the lock are set to values other than the defaults, so losing them would
        // show. The lock does not stop a translation at this level.
        original.rotationDegrees = 30;
        original.isLocked = true;
        Markup expected = original;
        expected.geometry = c.moved;
        EXPECT_EQ(MT::translated(original, d, std::nullopt), expected);
    }
}

// A zero offset has to hand back the very same markup, so even an outdated measurement stays
// although a scale is given.
TEST(MarkupTransform, ZeroOffsetReturnsTheInputUnmeasured) {
    Markup length = samples::sampleMarkup(MarkupKind::length);
    length.measurement->display = QStringLiteral("stale");
    EXPECT_EQ(MT::translated(length, {0, 0}, tenPerFoot()), length);
    // Negative zero compares equal to zero and so counts as no movement.
    EXPECT_EQ(MT::translated(length, {-0.0, 0}, tenPerFoot()), length);

    // Any offset other than zero takes the full path: the line is measured again as 100 points /
    // 10 = 10 feet, which replaces the stale text's values. The modification date is left to the
    // caller.
    const Markup nudged = MT::translated(length, {0, 1e-9}, tenPerFoot());
    EXPECT_EQ(nudged.geometry, (G::Line{{0, 1e-9}, {100, 1e-9}}));
    ASSERT_TRUE(nudged.measurement);
    EXPECT_EQ(nudged.measurement->worldValue, 10);
    EXPECT_EQ(nudged.measurement->unit, LinearUnit::foot);
    EXPECT_EQ(nudged.modifiedAt, length.modifiedAt);
}

// The box rule on (0, 0, 100, 50): every handle, flips across the opposite
// edge, and extents that would drop below 1 point.
TEST(MarkupTransform, ResizesBoxesFromEachHandleIncludingFlips) {
    const Rect2 r{0, 0, 100, 50};
    struct Case {
        Handle handle;
        Vec2 target;
        Rect2 expected;
    };
    // The edges opposite the handle stay put, and a side handle ignores the other coordinate.
    // Dragging bottomRight to (40, 10) keeps left 0 and top 50, so the box spans y 10 to 50 and is
    // 40 high. Dragging left to 130 crosses the fixed right edge at 100, which gives x 100 and
    // width 30. Sizes never turn negative. The start, end and vertex handles do nothing to a box.
    const Case cases[] = {
        {K::topRight, {150, 80}, {0, 0, 150, 80}},
        {K::right, {130, 999}, {0, 0, 130, 50}},
        {K::bottomRight, {40, 10}, {0, 10, 40, 40}},
        {K::bottom, {7, -20}, {0, -20, 100, 70}},
        {K::bottomLeft, {20, 5}, {20, 5, 80, 45}},
        {K::left, {130, 10}, {100, 0, 30, 50}},       // across the right edge
        {K::topLeft, {-10, 20}, {-10, 0, 110, 20}},
        {K::top, {500, 60}, {0, 0, 100, 60}},
        {K::bottomLeft, {150, 80}, {100, 50, 50, 30}}, // past the opposite corner
        {K::bottom, {7, 70}, {0, 50, 100, 20}},
        {K::right, {-50, 0}, {-50, 0, 50, 50}},
        {K::topRight, {-30, -40}, {-30, -40, 30, 40}},
        {K::right, {0.5, 20}, r},                      // narrower than 1 point
        {K::top, {0, 0.5}, r},
        {K::top, {0, -0.5}, r},
        {K::top, {0, -1}, {0, -1, 100, 1}},            // exactly 1 point is allowed
        {K::left, {99, 3}, {99, 0, 1, 50}},
        {K::topLeft, {99.5, 80}, r},                   // one axis too small stops both
        {K::start, {7, 7}, r},
        {K::end, {7, 7}, r},
        {Handle::vertex(0), {7, 7}, r},
    };
    // Each function wraps a box in another geometry, so the same table serves for both the input
    // and the expected result. A single highlight rectangle follows the plain box rule.
    const std::function<MarkupGeometry(Rect2)> shapes[] = {
        [](Rect2 b) { return G::Rectangle{b}; },
        [](Rect2 b) { return G::Ellipse{b}; },
        [](Rect2 b) { return G::Cloud{b}; },
        [](Rect2 b) { return G::Quads{{b}}; },
        [](Rect2 b) { return G::Text{b, QStringLiteral("t"), std::nullopt}; },
    };
    for (const auto& shape : shapes) {
        // The kind stays rectangle for every shape, so the outcome has to come from the geometry
        // and not from the kind.
        const Markup m = shaped(MarkupKind::rectangle, shape(r));
        SCOPED_TRACE(m.geometry.typeName().toStdString());
        for (const Case& c : cases) {
            EXPECT_EQ(resizedShape(m, c.handle, c.target).geometry, shape(c.expected))
                << int(c.handle.kind()) << " to " << c.target.x << ", " << c.target.y;
        }
    }
}

TEST(MarkupTransform, PointListsScaleWithTheirBounds) {
    // Bounds (10, 10, 40, 30); the right handle to x 90 doubles the width from the left edge.
    const Markup pen = shaped(MarkupKind::pen, G::Stroke{{{10, 10}, {20, 25}, {35, 17.5}, {50, 40}}});
    // With the left edge fixed at 10, x maps to 10 + (x - 10) * 80 / 40, so 20 becomes 30 and 35
    // becomes 60; y is untouched whatever the target says. In the flip below, the new bounds run
    // from -30 to 10 and are again 40 wide, so every x just moves by -40.
    EXPECT_EQ(resizedShape(pen, K::right, {90, -500}).geometry,
              (G::Stroke{{{10, 10}, {30, 25}, {60, 17.5}, {90, 40}}}));
    // Flipped past the left edge, the points keep their order and are not mirrored.
    EXPECT_EQ(resizedShape(pen, K::right, {-30, 0}).geometry,
              (G::Stroke{{{-30, 10}, {-20, 25}, {-5, 17.5}, {10, 40}}}));

    // A vertical stroke stays on one x.
    const Markup vertical = shaped(MarkupKind::pen, G::Stroke{{{20, 0}, {20, 30}}});
    // The bounds have no width, so there is no ratio to scale x by and the target's 50 has no
    // effect. The height still doubles from 30 to 60.
    EXPECT_EQ(resizedShape(vertical, K::topRight, {50, 60}).geometry, (G::Stroke{{{20, 0}, {20, 60}}}));

    // Several highlight rectangles each become the box of their mapped corners.
    const Markup quads = shaped(MarkupKind::highlight, G::Quads{{{0, 0, 10, 10}, {20, 0, 10, 10}}});
    // The shared bounds grow from 30 to 60 wide, which doubles the gap between the rectangles as
    // well as their widths.
    EXPECT_EQ(resizedShape(quads, K::right, {60, 0}).geometry, (G::Quads{{{0, 0, 20, 10}, {40, 0, 20, 10}}}));
    // A height of 0.5 is under the 1 point minimum, so the whole list stays as it was.
    EXPECT_EQ(resizedShape(quads, K::top, {0, 0.5}).geometry, quads.geometry);
    // An empty list has no bounds to scale and comes back unchanged.
    const Markup none = shaped(MarkupKind::highlight, G::Quads{});
    EXPECT_EQ(resizedShape(none, K::right, {60, 0}).geometry, none.geometry);
}

TEST(MarkupTransform, HandlesMovePointsOfTheirOwnShapes) {
    const Rect2 r{100, 100, 160, 64};
    const Markup callout = shaped(MarkupKind::callout, G::Text{r, QStringLiteral("t"), Vec2{20, 20}});
    const Markup textBox = shaped(MarkupKind::textBox, G::Text{r, QStringLiteral("t"), std::nullopt});
    const QList<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Markup cumulus = shaped(MarkupKind::cumulus, G::Cumulus{square, {20, 20, 40, 20}, QStringLiteral("t")});
    const Markup line = shaped(MarkupKind::line, G::Line{{0, 0}, {100, 0}});
    const Markup path = shaped(MarkupKind::polygon, G::Path{square, true});
    const Markup count = shaped(MarkupKind::count, G::Count{{5, 5}, 4});

    struct Case {
        const char* what;
        // A reference, so the markups above must outlive the table.
        const Markup& markup;
        Handle handle;
        Vec2 target;
        MarkupGeometry expected;
    };
    // Start moves a callout's tip and does nothing to a text box, which has none. On a cumulus,
    // vertex handles move outline points and box handles resize the text box: top to y 50 makes it
    // 50 - 20 = 30 high. Vertex indexes count from zero, so with four points 4, 7 and -1 are out
    // of range and ignored. Lines and paths ignore box handles, and a count does not resize at
    // all.
    const Case cases[] = {
        {"callout tip", callout, K::start, {-5, 7}, G::Text{r, QStringLiteral("t"), Vec2{-5, 7}}},
        {"callout box keeps its tip", callout, K::right, {300, 0},
         G::Text{{100, 100, 200, 64}, QStringLiteral("t"), Vec2{20, 20}}},
        {"text box without a tip", textBox, K::start, {-5, 7}, textBox.geometry},
        {"cumulus point", cumulus, Handle::vertex(2), {15, 12},
         G::Cumulus{{{0, 0}, {10, 0}, {15, 12}, {0, 10}}, {20, 20, 40, 20}, QStringLiteral("t")}},
        {"cumulus text box", cumulus, K::top, {0, 50},
         G::Cumulus{square, {20, 20, 40, 30}, QStringLiteral("t")}},
        {"cumulus point out of range", cumulus, Handle::vertex(4), {15, 12}, cumulus.geometry},
        {"line start", line, K::start, {-3, 4}, G::Line{{-3, 4}, {100, 0}}},
        {"line end", line, K::end, {30, 40}, G::Line{{0, 0}, {30, 40}}},
        {"line by a box handle", line, K::topLeft, {30, 40}, line.geometry},
        {"path point", path, Handle::vertex(2), {20, 30}, G::Path{{{0, 0}, {10, 0}, {20, 30}, {0, 10}}, true}},
        {"path point out of range", path, Handle::vertex(7), {20, 30}, path.geometry},
        {"path negative index", path, Handle::vertex(-1), {20, 30}, path.geometry},
        {"path by a box handle", path, K::right, {20, 30}, path.geometry},
        {"count", count, K::topRight, {20, 30}, count.geometry},
        {"count start", count, K::start, {20, 30}, count.geometry},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resizedShape(c.markup, c.handle, c.target).geometry, c.expected) << c.what;
    }
}

// The result has to bring its measurement with it, so callers need not measure again after a drag.
TEST(MarkupTransform, ResultsCarryTheMeasurementOfTheNewShape) {
    const PageScale scale = tenPerFoot();
    struct Case {
        MarkupKind kind;
        Handle handle;
        Vec2 target;
        double worldValue;
    };
    // At 10 points to the foot, the line to (30, 40) is 50 points or 5 feet. The area becomes a
    // shape 10 wide whose sides are 20 and 40 high, so 10 x 30 = 300 square points; areas divide
    // by the scale squared, 100, which gives 3. The count ignores the handle and keeps its 3.
    const Case cases[] = {
        {MarkupKind::length, K::end, {30, 40}, 5},                  // 50 points
        {MarkupKind::polylength, Handle::vertex(2), {30, 80}, 11},  // 30 + 80 points
        {MarkupKind::area, Handle::vertex(2), {10, 40}, 3},         // 300 square points
        {MarkupKind::count, K::topRight, {0, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.kind).toStdString());
        Markup m = samples::sampleMarkup(c.kind);
        // Rotation must neither change the measured value nor get lost.
        m.rotationDegrees = 12;
        const Markup out = MT::resized(m, c.handle, c.target, scale);
        ASSERT_TRUE(out.measurement);
        EXPECT_EQ(out.measurement->worldValue, c.worldValue);
        EXPECT_EQ(out.measurement->isCalibrated, true);
        EXPECT_EQ(out.modifiedAt, m.modifiedAt);
        EXPECT_EQ(out.rotationDegrees, 12);
        EXPECT_EQ(out.style, m.style);
    }
    // An unchanged shape is remeasured too.
    const Markup length = samples::sampleMarkup(MarkupKind::length);
    // A line has no topLeft handle, so its shape stays, yet the scale is applied and 100 points
    // become 10 feet. Without a scale the result is the sample's own value in points.
    EXPECT_EQ(MT::resized(length, K::topLeft, {1, 1}, scale).measurement->worldValue, 10);
    EXPECT_EQ(MT::resized(length, K::topLeft, {1, 1}, std::nullopt).measurement, length.measurement);
}

// A target taken from a rotated markup's frame resizes it in that frame.
TEST(MarkupTransform, RotatedMarkupsResizeInTheirOwnFrame) {
    Markup box = shaped(MarkupKind::rectangle, G::Rectangle{{0, 0, 100, 50}});
    box.rotationDegrees = 90;
    // The turned right edge lies at y 75; dragging it up to y 95 widens the box by 20.
    const Vec2 local = MarkupHitTesting::localPoint({50, 95}, box);
    const Markup out = MT::resized(box, K::right, local, std::nullopt);
    const Rect2 rect = out.geometry.as<G::Rectangle>()->rect;
    // Turning the point back uses rounded trigonometry, so x and width are compared with a
    // tolerance. The right handle does not touch the height, which stays exact.
    EXPECT_NEAR(rect.x, 0, 1e-9);
    EXPECT_NEAR(rect.width, 120, 1e-9);
    EXPECT_EQ(rect.height, 50);
    EXPECT_EQ(out.rotationDegrees, 90);
}

TEST(MarkupTransform, NonFiniteTargetsLeaveTheMarkupAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One kind for each way of resizing: a box, a line with a measurement, a path and a scaled
    // point list.
    for (MarkupKind kind : {MarkupKind::rectangle, MarkupKind::length, MarkupKind::polygon, MarkupKind::pen}) {
        const Markup m = samples::sampleMarkup(kind);
        // One bad coordinate is enough to refuse the move, even when the other one is finite.
        // Otherwise a NaN or infinity would get into the stored geometry.
        for (const Vec2 bad : {Vec2{nan, 0}, Vec2{0, inf}, Vec2{-inf, nan}}) {
            EXPECT_EQ(MT::translated(m, bad, std::nullopt), m);
            // Asks the markup for its own handles, so the check covers the ones that would really
            // change the shape.
            for (const auto& [handle, position] : MarkupHitTesting::handles(m)) {
                EXPECT_EQ(MT::resized(m, handle, bad, std::nullopt), m);
            }
        }
    }
}
