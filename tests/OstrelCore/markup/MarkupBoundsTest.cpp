/*
 * Checks the rectangles a markup occupies, the measurements derived from its geometry, and the
 * outline used for cloudy borders. Three rectangles build on one another: bounds covers the bare
 * shape, rawDrawingBounds adds margins for stroke, clouds and arrowheads, and drawingBounds then
 * applies the rotation. The measuring tests first pin down MeasurementEngine's results, then check
 * that remeasured gives matching values from the geometry. Most markups come from markupOf, which
 * resets the style so that margins depend on what a test sets.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"
#include "geometry/CloudGeometry.h"
#include "markup/Markup.h"
#include "measure/MeasurementEngine.h"
#include "measure/MeasurementFormat.h"

#include <cmath>
#include <limits>

using namespace ostrel;
using G = MarkupGeometry;

namespace {

// Starts from a sample of the kind, then fixes solid strokes and plain line ends, so a test sees
// no cloud or arrowhead margin it did not ask for. Kind and geometry are set separately, and some
// tests pair them wrongly on purpose.
Markup markupOf(MarkupKind kind, MarkupGeometry geometry, double lineWidth = 2) {
    Markup m = samples::sampleMarkup(kind);
    m.geometry = std::move(geometry);
    m.style.lineWidth = lineWidth;
    m.style.pattern = MarkupStrokePattern::solid;
    m.style.lineStart = MarkupLineEnding::none;
    m.style.lineEnd = MarkupLineEnding::none;
    return m;
}

void expectRectNear(const Rect2& got, const Rect2& want, double tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.width, want.width, tolerance) << what;
    EXPECT_NEAR(got.height, want.height, tolerance) << what;
}

// At 18 points per foot the scale agrees with its label, as a quarter inch is 18 points. The label
// stays the same for other values, including the 0 used for a degenerate scale.
PageScale feetScale(double pointsPerFoot) {
    PageScale scale;
    scale.pointsPerUnit = pointsPerFoot;
    scale.unit = LinearUnit::foot;
    scale.display = DisplayStyle(LengthDisplay::feetInches, 2, 16);
    scale.label = QStringLiteral("1/4\" = 1'-0\"");
    return scale;
}

} // namespace

TEST(MarkupBounds, ShapeBoundsPerGeometry) {
    // The tip at (20, 20) lies outside the box but does not widen bounds; it counts only for the
    // drawing bounds and when the box has no size.
    const Markup callout = markupOf(MarkupKind::callout, G::Text{{100, 100, 160, 64}, QString(), Vec2{20, 20}}, 1);
    EXPECT_EQ(callout.bounds(), (Rect2{100, 100, 160, 64}));
    // A zero-size box gives way to the tip.
    EXPECT_EQ(markupOf(MarkupKind::callout, G::Text{{5, 5, 0, 0}, QString(), Vec2{20, 30}}).bounds(),
              (Rect2{20, 30, 0, 0}));

    const Markup quads =
        markupOf(MarkupKind::highlight, G::Quads{{{0, 0, 10, 10}, {5, 5, 0, 0}, {20, 20, 5, 5}}});
    EXPECT_EQ(quads.bounds(), (Rect2{0, 0, 25, 25}));
    EXPECT_EQ(markupOf(MarkupKind::highlight, G::Quads{}).bounds(), Rect2::zero);

    // A count marker covers 12 points to each side of its centre, so 50 - 12 = 38 and the size is
    // 24.
    const Markup count = markupOf(MarkupKind::count, G::Count{{50, 50}, 1});
    EXPECT_EQ(count.bounds(), (Rect2{38, 38, 24, 24}));

    EXPECT_EQ(markupOf(MarkupKind::cumulus, G::Cumulus{{{0, 0}, {10, 0}, {10, 10}}, {20, 30, 5, 5}, QString()}).bounds(),
              (Rect2{0, 0, 25, 35}));
    // The end point lies left of the start, so the rectangle must take the smaller x and a
    // positive width.
    EXPECT_EQ(markupOf(MarkupKind::line, G::Line{{10, 5}, {-10, 20}}).bounds(), (Rect2{-10, 5, 20, 15}));
    EXPECT_EQ(markupOf(MarkupKind::pen, G::Stroke{}).bounds(), Rect2::zero);
    EXPECT_EQ(markupOf(MarkupKind::polygon, G::Path{{{1, 2}, {5, -3}}, true}).bounds(), (Rect2{1, -3, 4, 5}));
}

TEST(MarkupBounds, RawDrawingBoundsAddStrokeCloudArrowAndMarkerMargins) {
    const Markup callout = markupOf(MarkupKind::callout, G::Text{{100, 100, 160, 64}, QString(), Vec2{20, 20}}, 1);
    // Here the tip does count: box and tip together span x 20 to 260 and y 20 to 164. The 4-point
    // margin gives 16 to 264 and 16 to 168, hence 248 by 152.
    expectRectNear(callout.rawDrawingBounds(), {16, 16, 248, 152}, 1e-9, "callout");
    EXPECT_EQ(markupOf(MarkupKind::textBox, G::Text{{0, 0, 10, 10}, QString(), std::nullopt}, 1).rawDrawingBounds(),
              (Rect2{-4, -4, 18, 18}));

    const Markup count = markupOf(MarkupKind::count, G::Count{{50, 50}, 1}, 40);
    // The marker grows by a fixed 2 points, from 24 to 28, whatever the line width; 40 is passed
    // to show that. Highlights below likewise grow by 1 despite a width of 9.
    EXPECT_EQ(count.rawDrawingBounds(), (Rect2{36, 36, 28, 28}));

    EXPECT_EQ(markupOf(MarkupKind::highlight, G::Quads{}, 9).rawDrawingBounds(), (Rect2{-1, -1, 2, 2}));
    EXPECT_EQ(markupOf(MarkupKind::highlight, G::Quads{{{0, 0, 10, 10}}}, 9).rawDrawingBounds(),
              (Rect2{-1, -1, 12, 12}));

    Markup rect = markupOf(MarkupKind::rectangle, G::Rectangle{{0, 0, 100, 50}}, 2);
    // The stroke margin is three times the line width: 2 gives 6 on each side, so 100 by 50
    // becomes 112 by 62.
    EXPECT_EQ(rect.rawDrawingBounds(), (Rect2{-6, -6, 112, 62}));
    EXPECT_EQ(rect.drawingBounds(), (Rect2{-6, -6, 112, 62}));
    rect.style.lineWidth = 1; // the margin never drops below 4
    EXPECT_EQ(rect.rawDrawingBounds(), (Rect2{-4, -4, 108, 58}));
    // A NaN width must fall back to the smallest margin instead of spreading NaN into the
    // rectangle.
    rect.style.lineWidth = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(rect.rawDrawingBounds(), (Rect2{-4, -4, 108, 58}));

    // Cloud margin: half the scallop chord.
    rect.style.lineWidth = 2;
    rect.style.pattern = MarkupStrokePattern::cloud;
    // Pairs of intensity and total margin at line width 2. The stroke takes 6 and the cloud adds
    // 4.5 times the intensity, held between 4 and 9: 1 gives 10.5, 2 gives 15 and 7 stays at 15.
    // 8/9 is where the lower limit begins, as 4.5 × 8/9 = 4, and NaN gets that lower limit too.
    const std::pair<double, double> intensities[] = {{2, 15}, {7, 15}, {0.5, 10}, {8.0 / 9, 10}, {1, 10.5},
                                                     {0.1, 10}, {std::numeric_limits<double>::quiet_NaN(), 10}};
    for (const auto& [intensity, grow] : intensities) {
        rect.style.cloudIntensity = intensity;
        EXPECT_EQ(rect.rawDrawingBounds(), Rect2(0, 0, 100, 50).expanded(grow)) << intensity;
        EXPECT_EQ(markupOf(MarkupKind::ellipse, G::Ellipse{{0, 0, 100, 50}}, 2).rawDrawingBounds(),
                  Rect2(0, 0, 100, 50).expanded(6));
    }
    // A cloud is always grown by the cloud margin, whatever its pattern.
    Markup cloud = markupOf(MarkupKind::cloud, G::Cloud{{0, 0, 100, 50}}, 2);
    cloud.style.cloudIntensity = 2;
    EXPECT_EQ(cloud.rawDrawingBounds(), Rect2(0, 0, 100, 50).expanded(15));

    Markup cumulus =
        markupOf(MarkupKind::cumulus, G::Cumulus{{{0, 0}, {100, 0}, {100, 100}}, {200, 200, 50, 20}, QString()}, 2);
    cumulus.style.cloudIntensity = 2;
    // The two parts get different margins. The polygon grows by 15, so the left and top are -15;
    // the text box grows by the stroke's 6, so the right edge is 250 + 6 = 256 and the bottom 220
    // + 6 = 226. That makes 271 by 241.
    EXPECT_EQ(cumulus.rawDrawingBounds(), (Rect2{-15, -15, 271, 241}));

    Markup path = markupOf(MarkupKind::polyline, G::Path{{{0, 0}, {10, 0}, {10, 10}}, false}, 2);
    // An open path gets 14 points at this width, more than the rectangle's 6. The cloud pattern
    // below adds its 9 on top, giving 23.
    EXPECT_EQ(path.rawDrawingBounds(), (Rect2{-14, -14, 38, 38}));
    path.style.pattern = MarkupStrokePattern::cloud;
    path.style.cloudIntensity = 2;
    EXPECT_EQ(path.rawDrawingBounds(), (Rect2{-23, -23, 56, 56}));

    EXPECT_EQ(markupOf(MarkupKind::pen, G::Stroke{{{0, 0}, {10, 5}}}, 3).rawDrawingBounds(), (Rect2{-9, -9, 28, 23}));
}

TEST(MarkupBounds, LineBoundsGrowByTheirArrowheads) {
    Markup line = markupOf(MarkupKind::line, G::Line{{0, 0}, {100, 0}}, 2);
    EXPECT_EQ(line.rawDrawingBounds(), (Rect2{-6, -6, 112, 12}));

    // The wings run back from the tip at (100, 0), 12 points long and 26 degrees off the shaft.
    // They end at x 89.214, inside the shaft's range, and 5.260 above and below it, so only the
    // height grows: 2 × 5.260 + 12 = 22.521 after rounding.
    const double wingX = 100 - 12 * std::cos(26 * M_PI / 180);
    const double wingY = 12 * std::sin(26 * M_PI / 180);
    const Rect2 withEndHead{-6, -wingY - 6, 112, 2 * wingY + 12};
    Markup arrow = line;
    // An arrow gets its head at the end from its kind alone, as its style still says none for both
    // ends.
    arrow.kind = MarkupKind::arrow;
    expectRectNear(arrow.rawDrawingBounds(), withEndHead, 1e-9, "arrow");
    expectRectNear(arrow.rawDrawingBounds(), {-6, -11.260, 112, 22.521}, 1e-3, "arrow figures");
    line.style.lineEnd = MarkupLineEnding::openArrow;
    expectRectNear(line.rawDrawingBounds(), withEndHead, 1e-9, "line with end");
    EXPECT_NEAR(wingX, 89.214, 1e-3);

    // A head at the start only: the wings lie inside the shaft's x range.
    line.style.lineEnd = MarkupLineEnding::none;
    line.style.lineStart = MarkupLineEnding::closedArrow;
    expectRectNear(line.rawDrawingBounds(), withEndHead, 1e-9, "line with start");

    // Heavy lines get longer heads: max(5 × lineWidth, 12).
    Markup heavy = arrow;
    // At width 4 the head is max(20, 12) = 20 long and the stroke margin 12, so x runs from -12 to
    // 112.
    heavy.style.lineWidth = 4;
    const double heavyWing = 20 * std::sin(26 * M_PI / 180);
    expectRectNear(heavy.rawDrawingBounds(), {-12, -heavyWing - 12, 124, 2 * heavyWing + 24}, 1e-9, "heavy");
}

TEST(MarkupBounds, RotatedDrawingBounds) {
    Markup rect = markupOf(MarkupKind::rectangle, G::Rectangle{{0, 0, 100, 50}}, 2);
    rect.rotationDegrees = 90;
    // The raw 112 by 62 rectangle turns about (50, 25) into 62 by 112, from (19, -31). The extra
    // point on each side gives (18, -32) and 64 by 114.
    expectRectNear(rect.drawingBounds(), {18, -32, 64, 114}, 1e-9, "90 degrees");
    EXPECT_EQ(rect.rawDrawingBounds(), (Rect2{-6, -6, 112, 62})); // unrotated
    EXPECT_EQ(rect.bounds(), (Rect2{0, 0, 100, 50}));

    rect.rotationDegrees = 45;
    // Half the side of the box around the turned rectangle: at 45 degrees width and height
    // contribute equally, so the result is a square.
    const double half = (112 * std::cos(M_PI / 4) + 62 * std::sin(M_PI / 4)) / 2;
    expectRectNear(rect.drawingBounds(), {50 - half - 1, 25 - half - 1, 2 * half + 2, 2 * half + 2}, 1e-9, "45");

    // Turned about the centre of the shape's bounds, not of the drawn rectangle.
    Markup callout = markupOf(MarkupKind::callout, G::Text{{100, 100, 160, 64}, QString(), Vec2{20, 20}}, 1);
    callout.rotationDegrees = 180;
    // Centre (180, 132): raw (16, 16, 248, 152) turns to (96, 96, 248, 152), plus 1.
    expectRectNear(callout.drawingBounds(), {95, 95, 250, 154}, 1e-9, "callout 180");

    // Angles up to 0.01 degrees either way, and NaN, count as unrotated, so the two rectangles are
    // exactly equal with no extra point.
    for (const double none : {0.0, 0.005, -0.01, std::numeric_limits<double>::quiet_NaN()}) {
        rect.rotationDegrees = none;
        EXPECT_EQ(rect.drawingBounds(), rect.rawDrawingBounds()) << none;
    }
    // Any real rotation adds the extra point of margin, even a full turn.
    rect.rotationDegrees = 360;
    expectRectNear(rect.drawingBounds(), {-7, -7, 114, 64}, 1e-9, "full turn");
    rect.rotationDegrees = -0.0101;
    EXPECT_NE(rect.drawingBounds(), rect.rawDrawingBounds());
}

TEST(MeasurementEngine, ValuesWithAndWithoutAScale) {
    const MeasurementValue plain = MeasurementEngine::length(12.5, std::nullopt);
    EXPECT_EQ(plain, (MeasurementValue{MeasurementKind::length, 12.5, 12.5, std::nullopt, false, QStringLiteral("12.50 pt")}));
    // 0.125 is exact in binary and so a true tie at two decimals; the expected text ends in the
    // even digit, 0.12.
    EXPECT_EQ(MeasurementEngine::length(0.125, std::nullopt).display, QStringLiteral("0.12 pt"));
    EXPECT_EQ(MeasurementEngine::area(100, std::nullopt),
              (MeasurementValue{MeasurementKind::area, 100, 100, std::nullopt, false, QString::fromUtf8("100.0 pt\u00b2")}));

    const PageScale scale = feetScale(18);
    // Lengths divide by the points per unit, 36 / 18 = 2 feet, and areas by its square, 324 / 18²
    // = 1 square foot. The page quantity is kept beside the world value.
    const MeasurementValue feet = MeasurementEngine::length(36, scale);
    EXPECT_EQ(feet, (MeasurementValue{MeasurementKind::length, 36, 2, LinearUnit::foot, true,
                                      MeasurementFormat::length(2, scale)}));
    EXPECT_EQ(feet.display, QStringLiteral("2'-0\""));
    const MeasurementValue square = MeasurementEngine::area(324, scale);
    EXPECT_EQ(square, (MeasurementValue{MeasurementKind::area, 324, 1, LinearUnit::foot, true,
                                        MeasurementFormat::area(1, scale)}));

    // A scale of zero points per unit must give 0 rather than a division by zero. The result still
    // counts as calibrated and keeps its unit.
    const PageScale flat = feetScale(0);
    EXPECT_EQ(MeasurementEngine::length(36, flat).worldValue, 0.0);
    EXPECT_TRUE(MeasurementEngine::length(36, flat).isCalibrated);
    EXPECT_EQ(MeasurementEngine::area(36, flat).worldValue, 0.0);
    EXPECT_EQ(MeasurementEngine::area(36, flat).unit, LinearUnit::foot);

    // A count has no unit yet counts as calibrated, since it needs no scale.
    EXPECT_EQ(MeasurementEngine::count(7),
              (MeasurementValue{MeasurementKind::count, 7, 7, std::nullopt, true, QStringLiteral("7")}));
    EXPECT_EQ(MeasurementEngine::count(-12).display, QStringLiteral("-12"));
}

TEST(MarkupRemeasure, MeasuringKindsFollowTheirGeometry) {
    // The sample values are what remeasuring without a scale gives.
    for (const Markup& sample : samples::sampleMarkupsOfEveryKind()) {
        Markup stale = sample;
        // Wipes the measurement with a default one, so equality shows that remeasuring restores it
        // for measuring kinds, clears it for the rest, and touches no other field.
        stale.measurement = MeasurementValue{};
        EXPECT_EQ(stale.remeasured(std::nullopt), sample) << name(sample.kind).toStdString();
    }

    const QList<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Markup poly = markupOf(MarkupKind::polylength, G::Path{square, true});
    // The closing side counts only when the path is closed: four sides of 10 make 40, three make
    // 30.
    EXPECT_EQ(poly.remeasured(std::nullopt).measurement->pdfQuantity, 40.0);
    poly.geometry = G::Path{square, false};
    EXPECT_EQ(poly.remeasured(std::nullopt).measurement->pdfQuantity, 30.0);

    // For an area the open flag makes no difference: the triangle is closed implicitly, 10 × 10 /
    // 2 = 50.
    const Markup openTriangle = markupOf(MarkupKind::area, G::Path{{{0, 0}, {10, 0}, {0, 10}}, false});
    EXPECT_EQ(openTriangle.remeasured(std::nullopt).measurement->pdfQuantity, 50.0);

    const Markup diagonal = markupOf(MarkupKind::length, G::Line{{0, 0}, {3, 4}});
    EXPECT_EQ(diagonal.remeasured(std::nullopt).measurement->pdfQuantity, 5.0);

    const PageScale scale = feetScale(18);
    const Markup length = markupOf(MarkupKind::length, G::Line{{0, 0}, {36, 0}}).remeasured(scale);
    EXPECT_EQ(length.measurement, MeasurementEngine::length(36, scale));
    const Markup area = markupOf(MarkupKind::area, G::Path{{{0, 0}, {18, 0}, {18, 18}, {0, 18}}, true}).remeasured(scale);
    EXPECT_EQ(area.measurement->worldValue, 1.0);
    EXPECT_EQ(area.measurement->unit, LinearUnit::foot);

    const Markup count = samples::sampleMarkup(MarkupKind::count);
    EXPECT_EQ(count.remeasured(scale), count.remeasured(std::nullopt));
}

TEST(MarkupRemeasure, MismatchedGeometryKeepsAndOtherKindsLose) {
    // A length kind holding a path can't be measured as a line, so the markup comes back
    // unchanged: an old value is kept, and a missing one is not invented.
    Markup odd = markupOf(MarkupKind::length, G::Path{{{0, 0}, {10, 0}}, false});
    odd.measurement = MeasurementValue{MeasurementKind::length, 1, 2, LinearUnit::inch, true, QStringLiteral("2.00 in")};
    EXPECT_EQ(odd.remeasured(std::nullopt), odd);
    odd.measurement.reset();
    EXPECT_FALSE(odd.remeasured(feetScale(18)).measurement);

    Markup rect = markupOf(MarkupKind::rectangle, G::Rectangle{{0, 0, 10, 10}});
    rect.measurement = MeasurementEngine::length(3, std::nullopt);
    // A rectangle is not a measuring kind, so a leftover measurement is dropped. The modification
    // date must stay, as remeasuring is not an edit by the user.
    const Markup cleared = rect.remeasured(feetScale(18));
    EXPECT_FALSE(cleared.measurement);
    EXPECT_EQ(cleared.modifiedAt, rect.modifiedAt);
    rect.measurement.reset();
    EXPECT_EQ(cleared, rect);
}

TEST(MarkupGeometry, CloudyOutline) {
    EXPECT_EQ((MarkupGeometry(G::Rectangle{{10, 20, 30, 40}})).cloudyOutline(),
              (QList<Vec2>{{10, 20}, {40, 20}, {40, 60}, {10, 60}}));
    EXPECT_EQ((MarkupGeometry(G::Cloud{{10, 20, 30, 40}})).cloudyOutline(),
              (QList<Vec2>{{10, 20}, {40, 20}, {40, 60}, {10, 60}}));
    EXPECT_EQ((MarkupGeometry(G::Ellipse{{0, 0, 40, 20}})).cloudyOutline(),
              CloudGeometry::ellipsePolygon({0, 0, 40, 20}, 48));
    // A path needs both the closed flag and at least three points to have an outline. A cumulus
    // has no such flag and needs the points alone.
    const QList<Vec2> five{{0, 0}, {10, 0}, {10, 10}, {5, 15}, {0, 10}};
    EXPECT_FALSE((MarkupGeometry(G::Path{five, false})).cloudyOutline());
    EXPECT_EQ((MarkupGeometry(G::Path{five, true})).cloudyOutline(), five);
    EXPECT_FALSE((MarkupGeometry(G::Path{{{0, 0}, {1, 1}}, true})).cloudyOutline());
    EXPECT_EQ((MarkupGeometry(G::Cumulus{five, {}, QString()})).cloudyOutline(), five);
    EXPECT_FALSE((MarkupGeometry(G::Cumulus{{{0, 0}, {1, 1}}, {}, QString()})).cloudyOutline());
    // Enough points are not sufficient in themselves: the stroke has five and still yields no
    // outline.
    for (const MarkupGeometry& none : {MarkupGeometry(G::Stroke{five}), MarkupGeometry(G::Quads{}),
                                       MarkupGeometry(G::Text{}), MarkupGeometry(G::Line{}),
                                       MarkupGeometry(G::Count{})}) {
        EXPECT_FALSE(none.cloudyOutline()) << none.typeName().toStdString();
    }
}
