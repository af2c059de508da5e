/*
 * Pins down how markups are picked: by shape, by resize handle, by rotation ring and by selection
 * rectangle. Each test builds small markups with round coordinates and probes just inside and just
 * outside a limit, so a changed tolerance, box or order shows up as one named case. Points are
 * given in page coordinates, and a turned markup is tested by carrying the point back into its
 * unturned frame. The handle list is the base for the handle picks, since its order decides ties.
 * The last test covers the bounds centres and polygon containment used for lasso selection.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"
#include "geometry/Geometry.h"
#include "markup/MarkupHitTesting.h"

#include <cmath>
#include <limits>
#include <ostream>

using namespace ostrel;
using G = MarkupGeometry;
using K = Handle::Kind;
namespace HT = MarkupHitTesting;

namespace ostrel {
// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Handle. Without it a failed comparison would print the raw bytes of the object.
void PrintTo(const Handle& h, std::ostream* os) {
    *os << "Handle(" << int(h.kind()) << ", " << h.index() << ")";
}
} // namespace ostrel

namespace {

// A markup of the kind with the shape, no fill unless asked, and the line width.
Markup shaped(MarkupKind kind, MarkupGeometry geometry, double lineWidth = 2, bool filled = false) {
    // Fields not set here keep the values of the sample for that kind. The default line width of 2
    // adds 1 to a stroke tolerance, which is why many limits below lie at 5 for a tolerance of 4.
    Markup m = samples::sampleMarkup(kind);
    m.geometry = std::move(geometry);
    m.style.lineWidth = lineWidth;
    m.style.fill = filled ? std::optional(RGBA::white) : std::nullopt;
    return m;
}

// Drops the positions and keeps the order, so the order can be compared by itself.
QList<Handle> handleKinds(const Markup& m) {
    QList<Handle> out;
    for (const auto& entry : HT::handles(m)) {
        out.append(entry.first);
    }
    return out;
}

// Counter-clockwise from the minimum corner, which puts topRight at index 4. Handle picks prefer
// the earlier entry on a tie, so this order affects behaviour and not just layout.
const QList<Handle> kBoxOrder{K::bottomLeft, K::bottom, K::bottomRight, K::right,
                              K::topRight,   K::top,    K::topLeft,     K::left};

// Turning a point goes through sine and cosine, so results can be off in the last digits. Where no
// turn takes place, the tests compare exactly instead.
void expectNear(const Vec2& a, const Vec2& b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}

} // namespace

// Each shape at the edge of its tolerance and just beyond it (tolerance 4; the
// stroke tolerance adds half the line width).
TEST(MarkupHitTesting, HitsEachGeometryUpToItsTolerance) {
    const Markup stroke = shaped(MarkupKind::pen, G::Stroke{{{0, 0}, {100, 0}}});
    // The gap between the rectangles runs from x 10 to 20. The point at x 14 is 4 from the first
    // one, while x 16 is 4 from the second and 6 from the first, so only the second can give that
    // hit.
    const Markup quads = shaped(MarkupKind::highlight, G::Quads{{{0, 0, 10, 10}, {20, 0, 10, 10}}});
    const Markup noQuads = shaped(MarkupKind::highlight, G::Quads{});
    const Markup textBox = shaped(MarkupKind::textBox, G::Text{{0, 0, 100, 50}, QStringLiteral("t"), std::nullopt});
    // The leader runs level at y 20 from the tip to the box. Unlike the box, it does count the
    // line width, so it is hit up to y 25.
    const Markup callout = shaped(MarkupKind::callout, G::Text{{100, 0, 100, 40}, QStringLiteral("t"), Vec2{0, 20}});
    // Circle of radius 64; line width 8 makes the band 8 wide on either side.
    const Markup ellipse = shaped(MarkupKind::ellipse, G::Ellipse{{0, 0, 128, 128}}, 8);
    const Markup filledEllipse = shaped(MarkupKind::ellipse, G::Ellipse{{0, 0, 128, 128}}, 8, true);
    // Same shape and no fill, but the count kind makes the inside pickable. The kind matters here
    // as well as the geometry.
    const Markup countEllipse = shaped(MarkupKind::count, G::Ellipse{{0, 0, 128, 128}}, 8);
    const Markup rectangle = shaped(MarkupKind::rectangle, G::Rectangle{{0, 0, 100, 50}});
    const Markup cloud = shaped(MarkupKind::cloud, G::Cloud{{0, 0, 100, 50}});
    // Leader from the base outline at (100, 50) to the text box centre (220, 50).
    const Markup cumulus = shaped(MarkupKind::cumulus, G::Cumulus{{{0, 0}, {100, 0}, {100, 100}, {0, 100}},
                                                                  {200, 40, 40, 20}, QStringLiteral("t")});
    const Markup line = shaped(MarkupKind::line, G::Line{{0, 0}, {100, 0}});
    const Markup arrow = shaped(MarkupKind::arrow, G::Line{{0, 0}, {100, 0}});
    // A right triangle once closed. The point (80, 20) is inside and 20 away from both drawn
    // segments; (50, 50) lies on the closing side, which exists only when the path is closed.
    const QList<Vec2> corner{{0, 0}, {100, 0}, {100, 100}};
    const Markup polyline = shaped(MarkupKind::polyline, G::Path{corner, false});
    const Markup polygon = shaped(MarkupKind::polygon, G::Path{corner, true});
    const Markup filledPolygon = shaped(MarkupKind::polygon, G::Path{corner, true}, 2, true);
    // An area is pickable inside without a fill, but only when its path is closed. A closed path
    // of the cloud kind behaves the same way, while a plain polygon needs the fill.
    const Markup area = shaped(MarkupKind::area, G::Path{corner, true});
    const Markup openArea = shaped(MarkupKind::area, G::Path{corner, false});
    const Markup cloudPath = shaped(MarkupKind::cloud, G::Path{corner, true});
    // The line width of 30 would add 15 if it counted. The hit still ends 16 from the centre, at x
    // 66.
    const Markup count = shaped(MarkupKind::count, G::Count{{50, 50}, 1}, 30);

    struct Case {
        const char* what;
        // Refers to the markups declared above, which outlive the table.
        const Markup& markup;
        Vec2 point;
        bool hit;
    };
    // Most limits come in pairs, one point exactly on the limit, which counts as a hit, and one
    // slightly beyond. An unfilled rectangle or rectangular cloud is hit at its centre, whereas an
    // unfilled ellipse is not.
    const Case cases[] = {
        {"stroke beside", stroke, {50, 5}, true},
        {"stroke beside, beyond", stroke, {50, 5.1}, false},
        {"stroke past its end", stroke, {-5, 0}, true},
        {"stroke past its end, beyond", stroke, {-5.1, 0}, false},
        {"quads", quads, {14, 5}, true},
        {"quads, beyond (line width plays no part)", quads, {14.1, 5}, false},
        {"quads, second rectangle", quads, {16, 10}, true},
        {"no quads", noQuads, {0, 0}, false},
        {"text box", textBox, {104, 25}, true},
        {"text box, beyond (line width plays no part)", textBox, {104.5, 25}, false},
        {"text box inside", textBox, {50, 25}, true},
        {"callout leader", callout, {50, 25}, true},
        {"callout leader, beyond", callout, {50, 25.1}, false},
        {"callout tip", callout, {-5, 20}, true},
        {"callout tip, beyond", callout, {-5.1, 20}, false},
        {"ellipse band outside", ellipse, {136, 64}, true},
        {"ellipse band outside, beyond", ellipse, {136.5, 64}, false},
        {"ellipse band inside", ellipse, {64, 8}, true},
        {"ellipse band inside, beyond", ellipse, {64, 8.5}, false},
        {"unfilled ellipse centre", ellipse, {64, 64}, false},
        {"filled ellipse centre", filledEllipse, {64, 64}, true},
        {"count-kind ellipse centre", countEllipse, {64, 64}, true},
        {"rectangle edge", rectangle, {105, 25}, true},
        {"rectangle edge, beyond", rectangle, {105.1, 25}, false},
        {"rectangle edge 4.9", rectangle, {50, -4.9}, true},
        {"rectangle edge 5.1", rectangle, {50, -5.1}, false},
        {"unfilled rectangle centre", rectangle, {50, 25}, true},
        {"cloud edge", cloud, {-5, 0}, true},
        {"cloud edge, beyond", cloud, {-5.1, 0}, false},
        {"cloud centre", cloud, {50, 25}, true},
        {"cumulus inside", cumulus, {50, 50}, true},
        {"cumulus text box", cumulus, {220, 64}, true},
        {"cumulus text box, beyond", cumulus, {220, 64.1}, false},
        {"cumulus leader", cumulus, {150, 55}, true},
        {"cumulus leader, beyond", cumulus, {150, 55.1}, false},
        {"cumulus outline", cumulus, {-5, 50}, true},
        {"cumulus outline, beyond", cumulus, {-5.1, 50}, false},
        {"line", line, {50, 5}, true},
        {"line, beyond", line, {50, 5.1}, false},
        {"line past its end", line, {105, 0}, true},
        {"line past its end, beyond", line, {105.1, 0}, false},
        {"arrowhead wing is not part of the hit", arrow, {89.2, 5.3}, false},
        {"polyline segment", polyline, {105, 50}, true},
        {"polyline segment, beyond", polyline, {105.1, 50}, false},
        {"open polyline inside its hull", polyline, {80, 20}, false},
        {"open polyline has no closing segment", polyline, {50, 50}, false},
        {"closed polygon closing segment", polygon, {50, 50}, true},
        {"unfilled polygon inside", polygon, {80, 20}, false},
        {"filled polygon inside", filledPolygon, {80, 20}, true},
        {"area inside", area, {80, 20}, true},
        {"open area inside", openArea, {80, 20}, false},
        {"clicked cloud inside", cloudPath, {80, 20}, true},
        {"count (line width plays no part)", count, {66, 50}, true},
        {"count, beyond", count, {66.1, 50}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HT::hits(c.markup, c.point, 4), c.hit) << c.what;
    }
}

TEST(MarkupHitTesting, RotatedMarkupsAreTestedInTheirOwnFrame) {
    // (0, 0, 100, 50) turned a quarter turn about (50, 25) covers x 25...75, y -25...75.
    Markup box = shaped(MarkupKind::rectangle, G::Rectangle{{0, 0, 100, 50}});
    // Going back to the local frame takes an offset (x, y) from the centre to (y, -x). The point
    // (50, 79.9) has the offset (0, 54.9) and lands on (104.9, 25), which is 4.9 past the right
    // edge and within 5.
    box.rotationDegrees = 90;
    EXPECT_TRUE(HT::hits(box, {50, 70}, 4));
    EXPECT_TRUE(HT::hits(box, {50, 79.9}, 4));  // the turned right edge, 4.9 away
    EXPECT_FALSE(HT::hits(box, {50, 80.1}, 4));
    EXPECT_FALSE(HT::hits(box, {90, 25}, 4)); // inside the unturned box only
    expectNear(HT::localPoint({50, 70}, box), {95, 25});
    expectNear(HT::worldPoint({100, 50}, box), {25, 75});
    // Handles turn with the markup: the top right corner is now found at (25, 75), and nothing is
    // left at its unturned place (100, 50).
    EXPECT_EQ(HT::hitHandle(box, {25, 75}, 4), Handle(K::topRight));
    EXPECT_EQ(HT::hitHandle(box, {100, 50}, 4), std::nullopt);

    // The centre is that of the shape's bounds, not the mean of the points.
    // Bounds (0, 0, 100, 40); half a turn maps the bottom run onto the top edge.
    Markup pen = shaped(MarkupKind::pen, G::Stroke{{{0, 0}, {1, 0}, {2, 0}, {100, 0}, {100, 40}}});
    // The bounds centre is (50, 20), while the mean of the points would be (40.6, 8) because three
    // of them crowd the left end. With the mean, (0, 0) would not land on (100, 40).
    pen.rotationDegrees = 180;
    expectNear(HT::worldPoint({0, 0}, pen), {100, 40});
    expectNear(HT::localPoint({100, 40}, pen), {0, 0});
    expectNear(HT::localPoint(HT::worldPoint({12, -7}, pen), pen), {12, -7});
    // Half a turn takes (50, 40) back to (50, 0), on the bottom run. The point (50, 0) goes to
    // (50, 40), 40 or more from any segment.
    EXPECT_TRUE(HT::hits(pen, {50, 40}, 4));
    EXPECT_FALSE(HT::hits(pen, {50, 0}, 4));

    // Within 0.01 degrees nothing turns, to the last bit.
    box.rotationDegrees = 0.005;
    // Compared exactly, since such a small angle must skip the turn altogether; even a tiny
    // rotation would change the last bits.
    EXPECT_EQ(HT::localPoint({90, 25}, box), (Vec2{90, 25}));
    EXPECT_EQ(HT::worldPoint({90, 25}, box), (Vec2{90, 25}));
    EXPECT_TRUE(HT::hits(box, {105, 25}, 4));
    EXPECT_FALSE(HT::hits(box, {105.1, 25}, 4));
    EXPECT_EQ(HT::hitHandle(box, {100, 50}, 4), Handle(K::topRight));
    EXPECT_FALSE(HT::hitsRotationRing(box, {-9, 0}, 8));
    EXPECT_TRUE(HT::hitsRotationRing(box, {-10, 0}, 8));
}

// Values no file can hold, but code can: a NaN rotation counts as none, as it does
// for the drawing bounds, and a NaN line width widens nothing, so the markup stays
// pickable instead of vanishing from every test.
TEST(MarkupHitTesting, NaNRotationAndLineWidthKeepMarkupsPickable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With the usual width of 2 the limit would be 5. Here it is the bare tolerance, so 4 hits and
    // 4.1 does not.
    Markup line = shaped(MarkupKind::line, G::Line{{0, 0}, {100, 0}}, nan);
    EXPECT_TRUE(HT::hits(line, {50, 4}, 4));
    EXPECT_FALSE(HT::hits(line, {50, 4.1}, 4));
    line.rotationDegrees = nan;
    EXPECT_EQ(HT::localPoint({50, 4}, line), (Vec2{50, 4}));
    EXPECT_EQ(HT::worldPoint({50, 4}, line), (Vec2{50, 4}));
    EXPECT_TRUE(HT::hits(line, {50, 4}, 4));
    EXPECT_EQ(HT::hitHandle(line, {100, 1}, 4), Handle(K::end));
    EXPECT_TRUE(HT::hitsRotationRing(line, {-10, 0}, 8));
}

TEST(MarkupHitTesting, HandleOrderPerGeometry) {
    const Rect2 r{0, 0, 100, 50};
    struct Case {
        const char* what;
        Markup markup;
        QList<Handle> expected;
    };
    // The tip of a callout comes after the box handles, but the vertices of a cumulus come before
    // them. On a tie the vertex therefore wins over a box handle, and the box handle wins over the
    // tip.
    const QList<Handle> tipped = kBoxOrder + QList<Handle>{K::start};
    const QList<Handle> cumulusOrder = QList<Handle>{Handle::vertex(0), Handle::vertex(1), Handle::vertex(2)} + kBoxOrder;
    // A count offers no handles at all, so it cannot be resized by one.
    const Case cases[] = {
        {"rectangle", shaped(MarkupKind::rectangle, G::Rectangle{r}), kBoxOrder},
        {"ellipse", shaped(MarkupKind::ellipse, G::Ellipse{r}), kBoxOrder},
        {"cloud", shaped(MarkupKind::cloud, G::Cloud{r}), kBoxOrder},
        {"text box", shaped(MarkupKind::textBox, G::Text{r, {}, std::nullopt}), kBoxOrder},
        {"callout", shaped(MarkupKind::callout, G::Text{r, {}, Vec2{-20, -20}}), tipped},
        {"pen", shaped(MarkupKind::pen, G::Stroke{{{0, 0}, {100, 50}}}), kBoxOrder},
        {"highlight", shaped(MarkupKind::highlight, G::Quads{{r}}), kBoxOrder},
        {"cumulus", shaped(MarkupKind::cumulus, G::Cumulus{{{0, 0}, {9, 0}, {9, 9}}, r, {}}), cumulusOrder},
        {"line", shaped(MarkupKind::line, G::Line{{1, 2}, {3, 4}}), {K::start, K::end}},
        {"path", shaped(MarkupKind::polygon, G::Path{{{0, 0}, {9, 0}, {9, 9}}, true}),
         {Handle::vertex(0), Handle::vertex(1), Handle::vertex(2)}},
        {"count", shaped(MarkupKind::count, G::Count{{5, 5}, 1}), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handleKinds(c.markup), c.expected) << c.what;
    }

    // Positions: counter-clockwise from the minimum corner; the top has the larger y.
    const HT::HandleList box = HT::handles(shaped(MarkupKind::rectangle, G::Rectangle{r}));
    const QList<Vec2> positions{{0, 0}, {50, 0}, {100, 0}, {100, 25}, {100, 50}, {50, 50}, {0, 50}, {0, 25}};
    for (qsizetype i = 0; i < positions.size(); ++i) {
        EXPECT_EQ(box[i].second, positions[i]) << i;
    }
    // The tip handle sits at the tip itself, outside the box.
    EXPECT_EQ(HT::handles(shaped(MarkupKind::callout, G::Text{r, {}, Vec2{-20, -20}})).back().second, (Vec2{-20, -20}));
    const HT::HandleList line = HT::handles(shaped(MarkupKind::line, G::Line{{1, 2}, {3, 4}}));
    EXPECT_EQ(line[0].second, (Vec2{1, 2}));
    EXPECT_EQ(line[1].second, (Vec2{3, 4}));

    // One highlight rectangle offers its own handles; two offer those of their bounds.
    const HT::HandleList one = HT::handles(shaped(MarkupKind::highlight, G::Quads{{{10, 10, 20, 5}}}));
    EXPECT_EQ(one.front().second, (Vec2{10, 10}));
    // The two rectangles together span x 0 to 30 and y 10 to 35. The first handle at (0, 10) is a
    // corner of neither rectangle, which shows that the joint bounds are used.
    const HT::HandleList two = HT::handles(shaped(MarkupKind::highlight, G::Quads{{{10, 10, 20, 5}, {0, 30, 5, 5}}}));
    EXPECT_EQ(two.front().second, (Vec2{0, 10}));
    EXPECT_EQ(two[4].second, (Vec2{30, 35}));
}

TEST(MarkupHitTesting, HandlePickKeepsTheEarlierOnATie) {
    // top at (6, 50) and topLeft at (0, 50): (3, 54) is 5 from both.
    const Markup box = shaped(MarkupKind::rectangle, G::Rectangle{{0, 0, 12, 50}});
    EXPECT_EQ(HT::hitHandle(box, {3, 54}, 6), Handle(K::top));
    EXPECT_EQ(HT::hitHandle(box, {1, 54}, 6), Handle(K::topLeft)); // a later, strictly nearer handle wins
    // The distance is exactly 5, from offsets of 3 and 4, so a tolerance of 5 still reaches the
    // handle and 4.9 does not.
    EXPECT_EQ(HT::hitHandle(box, {3, 54}, 5), Handle(K::top));     // inclusive
    EXPECT_EQ(HT::hitHandle(box, {3, 54}, 4.9), std::nullopt);
    // Even a point right on the count marker finds nothing, because the handle list is empty.
    EXPECT_EQ(HT::hitHandle(shaped(MarkupKind::count, G::Count{{5, 5}, 1}), {5, 5}, 6), std::nullopt);

    // Vertices 1 and 2 share a position and are both 1 away from the point, so the tie rule
    // returns vertex 1.
    const Markup path = shaped(MarkupKind::polyline, G::Path{{{0, 0}, {10, 0}, {10, 0}}, false});
    EXPECT_EQ(HT::hitHandle(path, {10, 1}, 4), Handle::vertex(1)); // duplicate point: the first
}

TEST(MarkupHitTesting, RotationRingLiesBetween115And28Tolerances) {
    Markup box = shaped(MarkupKind::rectangle, G::Rectangle{{0, 0, 100, 50}});
    struct Case {
        Vec2 point;
        bool onRing;
    };
    // With a tolerance of 8 the ring runs from 9.2 to 22.4. The inner limit is excluded and the
    // outer one included, as -9.2 and -22.4 show. (110, 60) is about 14.1 from the top right
    // corner, and the centre of the box is too far from any handle. At -9 the point is on neither
    // the handle nor the ring.
    const Case unrotated[] = {{{-9, 0}, false}, {{-9.2, 0}, false}, {{-10, 0}, true}, {{-22.4, 0}, true}, {{-23, 0}, false},
                              {{110, 60}, true}, {{50, 25}, false}};
    for (const Case& c : unrotated) {
        EXPECT_EQ(HT::hitsRotationRing(box, c.point, 8), c.onRing) << c.point.x << ", " << c.point.y;
    }
    // Turned a quarter, the minimum corner sits at (75, -25).
    box.rotationDegrees = 90;
    // The point is 10 to the right of the turned corner. The place that was on the ring before the
    // turn no longer is.
    EXPECT_TRUE(HT::hitsRotationRing(box, {85, -25}, 8));
    EXPECT_FALSE(HT::hitsRotationRing(box, {-10, 0}, 8));
}

TEST(MarkupHitTesting, TopmostIsTheLastHitOnThePageLockedOrNot) {
    // The markups are copies of one rectangle with different ids, so a comparison can tell which
    // one was returned even though their shapes coincide.
    Markup under = shaped(MarkupKind::rectangle, G::Rectangle{{0, 0, 100, 100}});
    under.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000001"));
    Markup over = under;
    over.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000002"));
    over.isLocked = true;
    Markup otherPage = under;
    otherPage.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000003"));
    otherPage.pageIndex = 1;
    Markup away = shaped(MarkupKind::count, G::Count{{500, 500}, 1});

    // Later entries are drawn on top. otherPage follows over in the list and covers the same spot,
    // so only the page filter keeps it from winning on page 0; away is last but does not reach the
    // point.
    const QList<Markup> list{under, over, otherPage, away};
    EXPECT_EQ(HT::topmost(list, 0, {50, 50}, 4), over);
    EXPECT_EQ(HT::topmost(list, 1, {50, 50}, 4), otherPage);
    EXPECT_EQ(HT::topmost(QList<Markup>{under, away}, 0, {50, 50}, 4), under);
    EXPECT_EQ(HT::topmost(list, 0, {300, 300}, 4), std::nullopt);
    EXPECT_EQ(HT::topmost(list, 2, {50, 50}, 4), std::nullopt);
    // Locking changes neither the shape test nor the handle pick. Code that must leave locked
    // markups alone has to check isLocked itself.
    EXPECT_TRUE(HT::hits(over, {50, 50}, 4));
    EXPECT_EQ(HT::hitHandle(over, {100, 100}, 4), Handle(K::topRight));
}

TEST(MarkupHitTesting, IntersectingUsesTheTurnedDrawingBox) {
    // Line width 2: the drawing box is (-6, -6, 112, 62).
    Markup box = shaped(MarkupKind::rectangle, G::Rectangle{{0, 0, 100, 50}});
    Markup turned = box;
    turned.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-000000000002"));
    turned.rotationDegrees = 90; // drawing box about (18, -32, 64, 114)
    // Same place as the first box but on page 3, so it would be picked with it if the page were
    // ignored.
    Markup elsewhere = box;
    elsewhere.pageIndex = 3;

    struct Case {
        Rect2 selection;
        bool box;
        bool turned;
    };
    // The padding of 6 on each side puts the right edge of the unturned box at 106, and touching
    // it counts. The turned box is narrower and taller: it ends left of x 85 but reaches below y
    // -20, which separates the two markups.
    const Case cases[] = {
        {{106, 0, 10, 10}, true, false}, // touches the padded edge
        {{106.1, 0, 10, 10}, false, false},
        {{40, -20, 10, 5}, false, true}, // below the unturned box, inside the turned one
        {{85, 0, 10, 10}, true, false},  // beside the turned box
        {{-50, -50, 200, 200}, true, true},
        {{50, 25, 0, 0}, true, true},    // a point selection inside
    };
    // The expected list is built in input order, so the comparison checks the order of the result
    // along with its members.
    for (const Case& c : cases) {
        QList<Markup> expected;
        if (c.box) {
            expected.append(box);
        }
        if (c.turned) {
            expected.append(turned);
        }
        EXPECT_EQ(HT::intersecting(QList<Markup>{box, turned, elsewhere}, 0, c.selection), expected)
            << c.selection.x << ", " << c.selection.y;
    }
    // Reversing the input reverses the result: the selection follows the list and does not sort.
    EXPECT_EQ(HT::intersecting(QList<Markup>{turned, box}, 0, {-50, -50, 200, 200}), (QList<Markup>{turned, box}));
}

// Lasso selection is the session's: it keeps the markups whose bounds centre lies
// inside the lasso polygon. These are the functions it builds on.
TEST(MarkupHitTesting, LassoContainsBoundsCentres) {
    // A U-shaped lasso: the notch between its arms is outside.
    const QList<Vec2> lasso{{0, 0}, {300, 0}, {300, 300}, {200, 300}, {200, 100}, {100, 100}, {100, 300}, {0, 300}};
    Markup inArm = shaped(MarkupKind::rectangle, G::Rectangle{{20, 150, 60, 60}});    // centre (50, 180)
    // This ellipse spans x 60 to 240 and overlaps both arms, yet it is left out because its centre
    // lies in the notch. Overlap with the lasso is not what counts.
    Markup inNotch = shaped(MarkupKind::ellipse, G::Ellipse{{60, 150, 180, 100}});    // centre (150, 200)
    // The centre at y 55 is below the notch, in the base that joins the arms.
    Markup acrossBase = shaped(MarkupKind::pen, G::Stroke{{{50, 50}, {250, 60}}});    // centre (150, 55)
    Markup turned = shaped(MarkupKind::rectangle, G::Rectangle{{220, 150, 60, 20}}); // centre (250, 160)
    turned.rotationDegrees = 90; // turning keeps the centre
    Markup outside = shaped(MarkupKind::count, G::Count{{350, 50}, 1});

    struct Case {
        const char* what;
        const Markup& markup;
        bool inside;
    };
    const Case cases[] = {{"in an arm", inArm, true},
                          {"in the notch", inNotch, false},
                          {"across the base", acrossBase, true},
                          {"turned, in an arm", turned, true},
                          {"outside", outside, false}};
    for (const Case& c : cases) {
        const Vec2 centre = c.markup.bounds().center();
        EXPECT_EQ(Geometry::contains(centre, lasso), c.inside) << c.what;
        // The centre of the bounds is also the pivot of the rotation, so it stays put when the
        // markup turns. That is why the unturned bounds are enough for a lasso test on turned
        // markups.
        expectNear(HT::worldPoint(centre, c.markup), centre);
    }
}
