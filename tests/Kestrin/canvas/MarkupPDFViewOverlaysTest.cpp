/*
 * Checks what the canvas view paints over its pages by reading single pixels of the image that
 * overlays returns. The tests lay out geometry in page points, scroll or zoom the view, convert
 * the points to view pixels with rig.at and sample there. Scrolling and zooming come before the
 * conversion, since a pixel position holds just for the view as it then stands. Without a sheet
 * colour the background is black, so a brightness of 0 means that nothing was painted. Most checks
 * use thresholds, not exact colours, to leave room for blended edge pixels.
 */
#include <gtest/gtest.h>

#include "CanvasInputSupport.h"

#include "editing/MarkupCommand.h"
#include "markup/MarkupHitTesting.h"

#include <cmath>

using namespace kestrin;
using canvastest::CanvasRig;
using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::Rect2;
using ostrel::Vec2;

namespace {

// The limit on red keeps white out: its blue is 255, but so is its red. The white border of a
// handle therefore does not count as blue.
bool isBlue(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 90;
}

// Runs from 0 for black to 765 for white.
int brightness(QRgb c) {
    return qRed(c) + qGreen(c) + qBlue(c);
}

// Brightest pixel within a radius of a point.
int litNear(const QImage& image, QPointF p, int radius = 1) {
    int best = 0;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q(int(std::floor(p.x())) + dx, int(std::floor(p.y())) + dy);
            if (image.rect().contains(q)) {
                best = std::max(best, brightness(image.pixel(q)));
            }
        }
    }
    return best;
}

// The centre is (300, 350), the point the tests scroll to. The corners of bounds() are unturned,
// so callers pass them through worldPoint to get the turned ones.
Markup rotatedRectangle() {
    Markup m = kestrin::testing::markupOn(MarkupKind::rectangle, 0, 7);
    m.geometry = ostrel::MarkupGeometry::Rectangle{{200, 300, 200, 100}};
    m.rotationDegrees = 30;
    return m;
}

// How many of the samples along a segment, away from its ends, are lit.
std::pair<int, int> litAlong(const QImage& image, QPointF a, QPointF b, int samples = 60) {
    int lit = 0;
    for (int i = 0; i < samples; ++i) {
        // With 60 samples t runs from 0.15 to 0.85, which leaves out the corner handles at both
        // ends. There must be at least two samples, since samples - 1 is the divisor.
        const double t = 0.15 + 0.7 * i / (samples - 1);
        lit += litNear(image, a + (b - a) * t, 0) > 60 ? 1 : 0;
    }
    return {lit, samples};
}

} // namespace

TEST(MarkupPDFViewOverlays, TheGridCoversTheCurrentPageEveryEighteenPointsToBothFarEdges) {
    CanvasRig rig(kestrin::testing::pagesWithAnnotations(2), QSize(700, 900));
    // The page measures 612 by 792 points, so at half scale it takes 306 by 396 pixels and grid
    // lines are 9 pixels apart. Two such pages come to 792 pixels of height, less than the 900
    // given to the rig.
    rig.view.setScaleFactor(0.5);
    rig.view.goToPage(0);
    ASSERT_EQ(rig.view.currentPage(), 0);
    EXPECT_EQ(rig.view.overlays(), [&] {
        QImage black(rig.view.viewport()->size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }()) << "no grid while it is off";
    rig.view.setShowsGrid(true);
    const QImage image = rig.view.overlays();
    // A row between horizontal lines of page 0, and the same row on page 1.
    for (int page : {0, 1}) {
        SCOPED_TRACE(page);
        // Row 185 lies between the horizontal lines at 180 and 198. The nearer one is 2.5 pixels
        // away, beyond the one pixel that litNear looks around.
        const double y = rig.at(page, 0, 185).y();
        int lines = 0;
        // 34 steps of 18 points reach 612, the right edge, which makes 35 lines with the left edge
        // counted.
        for (int k = 0; k <= 34; ++k) {
            const double x = rig.at(page, 18.0 * k, 0).x();
            if (litNear(image, QPointF(x, y)) > 0) {
                ++lines;
            }
            if (k < 34) {
                // Midway between two lines a single pixel is read and must be unpainted. Without
                // this a page filled with one colour would also count 35 lines.
                EXPECT_EQ(litNear(image, QPointF(rig.at(page, 18.0 * k + 9, 0).x(), y), 0), 0);
            }
        }
        EXPECT_EQ(lines, page == 0 ? 35 : 0);
    }
    // Horizontal lines at y = 0, 18, …, 792, the top edge included.
    const double x = rig.at(0, 9, 0).x();
    for (int k = 0; k <= 44; ++k) {
        EXPECT_GT(litNear(image, QPointF(x, rig.at(0, 0, 18.0 * k).y())), 0) << k;
    }
}

TEST(MarkupPDFViewOverlays, TheGridShowsOnAWhiteSheetAndOnADarkDrawingAlike) {
    CanvasRig rig(kestrin::testing::pagesWithAnnotations(2), QSize(700, 900));
    rig.view.setScaleFactor(0.5);
    rig.view.goToPage(0);
    rig.view.setShowsGrid(true);
    // Across the vertical line at x = 90, between two horizontal ones.
    const QPointF line(rig.at(0, 90, 0).x(), rig.at(0, 0, 185).y());
    for (const QColor sheet : {QColor(Qt::white), QColor::fromRgbF(0.1f, 0.1f, 0.1f)}) {
        const QImage image = rig.view.overlays(sheet);
        int strongest = 0;
        for (int dx = -1; dx <= 1; ++dx) {
            const QRgb c = image.pixel(QPoint(int(std::floor(line.x())) + dx, int(line.y())));
            // The difference is absolute because a line may be darker than the sheet or lighter.
            // The strongest of three neighbouring pixels is taken, as the line may land on either
            // side of the computed position.
            strongest = std::max(strongest, std::abs(qGray(c) - qGray(sheet.rgb())));
        }
        EXPECT_GE(strongest, 20) << sheet.name().toStdString();
        // Halfway between lines the sheet shows untouched.
        EXPECT_EQ(image.pixel(rig.at(0, 99, 185).toPoint()), sheet.rgb()) << sheet.name().toStdString();
    }
}

// The expected positions come from the hit testing code, so the test also ties the painted handles
// to the places where they can be grabbed.
TEST(MarkupPDFViewOverlays, ARotatedSelectionShowsADashedOutlineAndEightHandlesAtItsTurnedCorners) {
    CanvasRig rig;
    rig.view.goToPoint(0, QPointF(300, 350));
    const Markup m = rotatedRectangle();
    rig.session->perform(ostrel::MarkupCommand::addMarkup(m));
    rig.session->setSelection({m.id});
    const QImage image = rig.view.overlays();
    const ostrel::MarkupHitTesting::HandleList handles = ostrel::MarkupHitTesting::handles(m);
    ASSERT_EQ(handles.size(), 8);
    for (const auto& [handle, position] : handles) {
        const Vec2 w = ostrel::MarkupHitTesting::worldPoint(position, m);
        const QPointF p = rig.at(0, w.x, w.y);
        EXPECT_TRUE(isBlue(image.pixel(p.toPoint()))) << int(handle.kind());
        // The white border, 4 points out.
        EXPECT_GT(brightness(image.pixel(QPoint(int(std::floor(p.x() - 4)), int(std::floor(p.y()))))), 500);
    }
    // The unturned corner of the bounds has nothing: the outline is turned.
    EXPECT_EQ(litNear(image, rig.at(0, 200, 400), 2), 0);
    const auto corners = m.bounds().corners();
    auto view = [&](const Vec2& c) {
        const Vec2 w = ostrel::MarkupHitTesting::worldPoint(c, m);
        return rig.at(0, w.x, w.y);
    };
    // Along a long edge, between handles: dashes and gaps.
    const auto [lit, samples] = litAlong(image, view(corners[0]), view(corners[1]));
    // Of 60 samples more than 15 and fewer than 45 must be lit. A solid line would light 60 and a
    // missing one none.
    EXPECT_GT(lit, samples / 4);
    EXPECT_LT(lit, samples * 3 / 4);
}

TEST(MarkupPDFViewOverlays, HandlesKeepTheirScreenSizeAndGoWhenTheMarkupIsSmallerThanThey) {
    CanvasRig rig;
    Markup m = kestrin::testing::markupOn(MarkupKind::rectangle, 0, 7);
    m.geometry = ostrel::MarkupGeometry::Rectangle{{200, 300, 200, 100}};
    rig.session->perform(ostrel::MarkupCommand::addMarkup(m));
    rig.session->setSelection({m.id});
    struct Case {
        double zoom;
        bool handles;
    };
    // At 10 % the rectangle is 20 × 10 pixels, less than the room three handles need.
    for (const Case c : {Case{1, true}, Case{2, true}, Case{0.1, false}}) {
        SCOPED_TRACE(c.zoom);
        rig.view.setScaleFactor(c.zoom);
        // The scroll follows the zoom, because a change of scale moves the page under the window.
        rig.view.goToPoint(0, QPointF(300, 350));
        const QImage image = rig.view.overlays();
        // The corner handle at the rectangle's lower left: outward along the diagonal, its
        // square reaches 4 pixels at every zoom and no further.
        const QPointF corner = rig.at(0, 200, 300);
        // The samples below reach 7 pixels out from the corner, so it has to lie well inside the
        // image for image.pixel to be valid.
        ASSERT_TRUE(QRectF(image.rect()).adjusted(10, 10, -10, -10).contains(corner));
        // Goes left and down by d pixels each, away from the rectangle. At 2 pixels it is inside
        // the handle's reach of 4, at 7 it is past it.
        const auto outward = [&](int d) { return image.pixel(QPoint(int(corner.x()) - d, int(corner.y()) + d)); };
        EXPECT_EQ(isBlue(outward(2)), c.handles);
        EXPECT_LT(brightness(outward(7)), 60);
        int blue = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                blue += isBlue(image.pixel(x, y)) ? 1 : 0;
            }
        }
        // The dashed outline is thin; eight filled handles are not.
        if (c.handles) {
            // Eight handles must bring at least 30 blue pixels each on average, so more than 240
            // in total.
            EXPECT_GT(blue, 8 * 30);
        } else {
            EXPECT_GT(blue, 0) << "the outline still shows";
            // At 10 % the outline is 2 × (20 + 10) = 60 pixels around, which stays under 80 even
            // if drawn without gaps. Handles would push the count over it.
            EXPECT_LT(blue, 80);
        }
    }
}

TEST(MarkupPDFViewOverlays, TheHoveredMarkupIsOutlinedSolidUnlessItIsSelected) {
    CanvasRig rig;
    rig.view.goToPoint(0, QPointF(300, 350));
    const Markup m = rotatedRectangle();
    rig.session->perform(ostrel::MarkupCommand::addMarkup(m));
    const auto corners = m.bounds().corners();
    auto view = [&](const Vec2& c) {
        const Vec2 w = ostrel::MarkupHitTesting::worldPoint(c, m);
        return rig.at(0, w.x, w.y);
    };
    // The midpoint of a turned edge serves twice: hovering there must find the markup, and the
    // outline must pass through that pixel.
    const QPointF onEdge = (view(corners[0]) + view(corners[1])) / 2;
    rig.hover(onEdge);
    ASSERT_EQ(rig.session->hoveredMarkupID(), m.id);
    {
        const QImage image = rig.view.overlays();
        const auto [lit, samples] = litAlong(image, view(corners[0]), view(corners[1]));
        EXPECT_EQ(lit, samples);  // solid
        EXPECT_TRUE(isBlue(image.pixel(onEdge.toPoint())));
    }
    // The pointer has not moved, so the markup is still under it. If the solid hover outline were
    // drawn as well, it would fill the gaps between the dashes and light every sample.
    rig.session->setSelection({m.id});
    {
        const QImage image = rig.view.overlays();
        const auto [lit, samples] = litAlong(image, view(corners[0]), view(corners[1]));
        EXPECT_LT(lit, samples * 3 / 4);  // only the dashed selection outline
    }
}

TEST(MarkupPDFViewOverlays, HoverOutlinesFollowTheGeometry) {
    Markup count = kestrin::testing::markupOn(MarkupKind::count, 0, 1);
    count.geometry = ostrel::MarkupGeometry::Count{{50, 60}, 1};
    // A count has just a centre point, so its outline is a square reaching 12 to each side: 50 -
    // 12 = 38 and 60 + 12 = 72.
    EXPECT_EQ(MarkupPDFView::hoverOutline(count),
              (QList<Vec2>{{38, 48}, {62, 48}, {62, 72}, {38, 72}}));
    Markup line = kestrin::testing::markupOn(MarkupKind::line, 0, 2);
    line.geometry = ostrel::MarkupGeometry::Line{{1, 2}, {3, 4}};
    EXPECT_EQ(MarkupPDFView::hoverOutline(line), (QList<Vec2>{{1, 2}, {3, 4}}));
    Markup cumulus = kestrin::testing::markupOn(MarkupKind::cumulus, 0, 3);
    const QList<Vec2> outline = MarkupPDFView::hoverOutline(cumulus);
    const auto* g = cumulus.geometry.as<ostrel::MarkupGeometry::Cumulus>();
    ASSERT_TRUE(g);
    // The outline is the points of the shape followed by the four corners of its text rectangle,
    // in that order.
    ASSERT_EQ(outline.size(), g->points.size() + 4);
    EXPECT_EQ(outline.mid(0, g->points.size()), g->points);
    const auto c = g->textRect.corners();
    EXPECT_EQ(outline.mid(g->points.size()), (QList<Vec2>{c.begin(), c.end()}));
    // Turned with the markup.
    const Markup turned = rotatedRectangle();
    const QList<Vec2> points = MarkupPDFView::hoverOutline(turned);
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0], ostrel::MarkupHitTesting::worldPoint(turned.bounds().corners()[0], turned));
}

TEST(MarkupPDFViewOverlays, WithoutASessionNothingIsDrawn) {
    CanvasRig rig;
    // The selection is emptied and the grid switched on before the session goes, so the black
    // image shows that the grid needs a session too.
    rig.session->setSelection({});
    rig.view.setShowsGrid(true);
    rig.view.setSession(nullptr);
    QImage black(rig.view.viewport()->size(), QImage::Format_RGB32);
    black.fill(Qt::black);
    EXPECT_EQ(rig.view.overlays(), black);
}

TEST(MarkupPDFViewOverlays, AMarqueeIsDashedAndAPenStrokeSolid) {
    struct Case {
        EditorTool tool;
        bool dashed;
    };
    for (const Case c : {Case{EditorTool::select, true}, Case{EditorTool::pen, false}}) {
        SCOPED_TRACE(c.dashed ? "marquee" : "pen");
        CanvasRig rig;
        rig.view.goToPoint(0, QPointF(300, 300));
        // The tool is chosen before the press, and the button is never released, so overlays shows
        // the gesture while it is still under way.
        rig.tool.tool = c.tool;
        rig.press(rig.at(0, 100, 300));
        for (int x = 110; x <= 400; x += 10) {
            rig.drag(rig.at(0, x, 300));
        }
        // Gives the marquee its height, from y 300 to 200. For the pen it adds a turn at x 400,
        // outside the sampled stretch, which runs from x 145 to 355.
        rig.drag(rig.at(0, 400, 200));
        const QImage image = rig.view.overlays();
        // Along the top edge of the marquee, the first segment of the stroke.
        const auto [lit, samples] = litAlong(image, rig.at(0, 100, 300), rig.at(0, 400, 300));
        if (c.dashed) {
            EXPECT_GT(lit, samples / 4);
            EXPECT_LT(lit, samples * 3 / 4);
            EXPECT_TRUE(rig.session->interaction().is<Interaction::Marquee>());
        } else {
            EXPECT_EQ(lit, samples);
        }
    }
}

TEST(MarkupPDFViewOverlays, TheReadoutTagSitsAboveAndRightOfThePointer) {
    CanvasRig rig;
    rig.view.goToPoint(0, QPointF(300, 300));
    rig.tool.tool = EditorTool::rectangle;
    rig.press(rig.at(0, 100, 300));
    // The drag goes right and down from the press, so the rectangle being drawn lies up and to the
    // left of the pointer. The pixels read below are to the pointer's right and miss its outline.
    const QPointF pointer = rig.at(0, 200, 250);
    rig.drag(pointer);
    ASSERT_FALSE(rig.session->liveReadout().isEmpty());
    QCursor::setPos(rig.view.viewport()->mapToGlobal(pointer.toPoint()));
    // Not every platform lets a program move the cursor. Without this check the tag could be
    // looked for in the wrong place.
    ASSERT_EQ(rig.view.viewport()->mapFromGlobal(QCursor::pos()), pointer.toPoint());
    const QImage image = rig.view.overlays();
    const QPoint p = pointer.toPoint();
    // Just inside the tag's lower-left corner, and below the pointer line: nothing there.
    EXPECT_GT(brightness(image.pixel(p + QPoint(16, -16))), 600);
    EXPECT_EQ(brightness(image.pixel(p + QPoint(16, 16))), 0) << "no tag below the pointer";
    EXPECT_EQ(brightness(image.pixel(p + QPoint(10, -16))), 0) << "no tag left of its offset";
    EXPECT_EQ(brightness(image.pixel(p + QPoint(16, -10))), 0) << "no tag under its offset";
    rig.release(pointer);
    EXPECT_TRUE(rig.session->liveReadout().isEmpty());
    // Once the release has emptied the readout, the pixel that was bright inside the tag must be
    // unpainted again.
    EXPECT_EQ(brightness(rig.view.overlays().pixel(p + QPoint(16, -16))), 0);
}
