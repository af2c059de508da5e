/*
 * Drives a DocumentSession with scripted pointer events and checks where presses land after
 * snapping, how gestures start, finish and commit markups, and when the view is redrawn. Events go
 * in through play or by direct pointerDown, pointerDragged and pointerUp calls; results are read
 * back from the open interaction, the committed state, signals and the view's redraw counter. An
 * open gesture outlives the call that began it, so a test that runs several cases builds a new
 * fixture for each or cancels first. Where a test needs previews without a real drag, it plants
 * them through DocumentSessionProbe.
 */
#include <gtest/gtest.h>

#include "session/DocumentSession.h"
#include "session/PointerScript.h"
#include "session/PointerTolerance.h"
#include "session/SessionInvariants.h"
#include "session/SessionTestSupport.h"

#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupGeometry;
using ostrel::MarkupKind;
using ostrel::ToolContext;
using ostrel::Vec2;

namespace {

struct Fixture {
    std::unique_ptr<DocumentSession> session;
    ForeignAnnotations foreign;
    FakeView view;

    // The foreign annotations are read before a test can add markups, so holdsInvariants later
    // compares against the document as loaded. The session is given the address of the view
    // member, so a Fixture has to stay where it was constructed.
    explicit Fixture(const QByteArray& pdf = pagesWithAnnotations(2)) : session(sessionOf(pdf)) {
        foreign = foreignAnnotations(*session);
        session->attachPDFView(&view);
    }
    void add(const QList<Markup>& markups) {
        for (const Markup& m : markups) {
            session->perform(ostrel::MarkupCommand::addMarkup(m));
        }
    }
    // Where a press with the context's tool starts its drag: the snapped point.
    Vec2 pressed(Vec2 p, const ToolContext& context, int page = 0) {
        // Ends whatever the previous call left open, so repeated calls on one fixture do not
        // influence each other.
        session->cancelInteraction();
        session->pointerDown(page, p, 1, context);
        const auto* drag = session->interaction().as<Interaction::DragRect>();
        // NaN equals nothing, itself included, so a press that started no rectangle drag fails a
        // comparison with an expected point instead of passing by accident.
        return drag ? drag->origin : Vec2{NAN, NAN};
    }
};

// The zoom rectangle draws nothing, so its points are the snapping chain's alone: drawing
// tools also keep theirs on the page.
ToolContext snapping(bool grid, bool content, bool markup, double scaleFactor = 1) {
    // Sets all three snapping switches explicitly, so a test does not depend on the defaults
    // contextFor gives them.
    ToolContext c = contextFor(EditorTool::zoomRectangle);
    c.snapGrid = grid;
    c.snapContent = content;
    c.snapMarkup = markup;
    c.scaleFactor = scaleFactor;
    return c;
}

// One page whose media box lies off the origin and whose crop box is offset within it:
// crop box x 20...420, y 30...630, centre lines x = 220 and y = 330.
QByteArray croppedPage() {
    // The references count the strings from 1: the catalog is object 1, the page tree object 2 and
    // the page object 3. Reordering the strings would break the links between them.
    return pdftest::buildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [-50 -100 600 800] /CropBox [20 30 420 630] >>"});
}

} // namespace

// The expected values follow three rules: pick is 8 / zoom, content is twice pick, and markup is
// 2.2 times pick but at least 8. At zoom 4 that gives 2 and 4, while 4.4 is raised to 8. Zooms
// below 0.05 count as 0.05, so 0.02 yields 8 / 0.05 = 160 rather than 400, and NaN is treated the
// same way.
TEST(DocumentSessionPointer, TolerancesFollowTheZoom) {
    struct Case {
        double scaleFactor, pick, content, markup;
    };
    const Case cases[] = {{0.02, 160, 320, 352}, {0.05, 160, 320, 352}, {1, 8, 16, 17.6},
                          {2, 4, 8, 8.8},        {4, 2, 4, 8},          {NAN, 160, 320, 352}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleFactor);
        EXPECT_DOUBLE_EQ(PointerTolerance::pick(c.scaleFactor), c.pick);
        EXPECT_DOUBLE_EQ(PointerTolerance::content(c.scaleFactor), c.content);
        EXPECT_DOUBLE_EQ(PointerTolerance::markup(c.scaleFactor), c.markup);
    }
}

// The grid step is 18 points. 9 is half a step and goes out to 18, -9 to -18; 27 is 1.5 steps and
// becomes 36, while -26.9 is 1.494 steps and falls back to -18. The 1e300 case would break if the
// step count passed through an integer type.
TEST(DocumentSessionPointer, GridSnappingRoundsHalvesAwayFromZeroAndStaysADouble) {
    Fixture f;
    const ToolContext grid = snapping(true, false, false);
    struct Case {
        double in, out;
    };
    const Case cases[] = {{9, 18},  {-9, -18},    {8.99, 0},
                          {27, 36}, {-26.9, -18}, {1e300, std::round(1e300 / 18) * 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(f.pressed({c.in, c.in}, grid), (Vec2{c.out, c.out}));
    }
    // Infinity and NaN must come through the rounding unchanged. The check on x also proves that a
    // drag began, since the fallback of pressed is NaN in both coordinates.
    const Vec2 huge = f.pressed({std::numeric_limits<double>::infinity(), NAN}, grid);
    EXPECT_TRUE(std::isinf(huge.x));
    EXPECT_TRUE(std::isnan(huge.y));
    EXPECT_EQ(f.pressed({9, 9}, snapping(false, false, false)), (Vec2{9, 9})) << "off: untouched";
}

// A guide moves one coordinate, that of the nearest line within the content tolerance, and leaves
// the other alone. The grid runs before the guides: (30, 200) becomes (36, 198), whose x is
// exactly 16 from the left edge and so goes on to 20, while y = 198 shows that the grid took part.
TEST(DocumentSessionPointer, PageGuidesAreTheCropBoxEdgesAndCentreLines) {
    Fixture f(croppedPage());
    struct Case {
        const char* what;
        Vec2 in;
        double scaleFactor;
        Vec2 out;
    };
    // At zoom 1 the reach is 16 and inclusive: x = 36 still snaps to 20, x = 37 does not. (418,
    // 625) is 2 from the right edge and 5 from the top, so x moves. (25, 35) is 5 from both left
    // and bottom, and the bottom edge is tried first. At zoom 0.5 the reach is 32; (50, 300) is 30
    // from the left edge and also 30 from the centre line y = 330, so this case depends on the
    // left edge being tried earlier.
    const Case cases[] = {
        {"left edge", {25, 300}, 1, {20, 300}},
        {"top edge", {100, 640}, 1, {100, 630}},
        {"bottom edge from outside", {100, 15}, 1, {100, 30}},
        {"vertical centre line", {215, 500}, 1, {220, 500}},
        {"horizontal centre line", {100, 340}, 1, {100, 330}},
        {"a later, strictly nearer candidate wins", {418, 625}, 1, {420, 625}},
        {"on a tie the earlier candidate stays", {25, 35}, 1, {25, 30}},
        {"beyond twice the tolerance", {37, 300}, 1, {37, 300}},
        {"exactly twice the tolerance", {36, 300}, 1, {20, 300}},
        {"a wider reach when zoomed out", {50, 300}, 0.5, {20, 300}},
        {"the media box is no guide", {-45, 300}, 1, {-45, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(f.pressed(c.in, snapping(false, true, false, c.scaleFactor)), c.out);
    }
    // The last argument is the page index. Without a page there are no guides, yet the press still
    // starts a drag at the raw point.
    EXPECT_EQ(f.pressed({25, 300}, snapping(false, true, false), 4), (Vec2{25, 300}))
        << "a page index without a page";
    EXPECT_EQ(f.pressed({25, 300}, snapping(false, false, false)), (Vec2{25, 300})) << "off";
    // The chain: the grid first, then the guide snaps the grid point.
    EXPECT_EQ(f.pressed({30, 200}, snapping(true, true, false)), (Vec2{20, 198}));
    // Last, a drawing tool's point is held to the crop box, whatever snapped it out of it.
    ToolContext rectangle = snapping(true, false, false);
    rectangle.tool = EditorTool::rectangle;
    // The grid takes -45 to -54, which the crop box holds to 20, and 300 to 306, which is already
    // inside. In the next check 418 becomes 414 and stays.
    EXPECT_EQ(f.pressed({-45, 300}, rectangle), (Vec2{20, 306}));
    EXPECT_EQ(f.pressed({418, 640}, rectangle), (Vec2{414, 630})) << "the grid's 648 held to the top edge";
}

// Handles are the corners and side midpoints of a markup, taken after its rotation, and they move
// both coordinates at once. The last argument of the third markup puts it on page 1, so it
// attracts presses there and not on page 0.
TEST(DocumentSessionPointer, MarkupHandlesOfCommittedMarkupsOnThePageAttract) {
    Fixture f;
    Markup turned = rectangleMarkup({200, 200, 100, 40}, 2);
    turned.rotationDegrees = 90; // the corner (200, 200) turns to (270, 170) about (250, 220)
    f.add({rectangleMarkup({100, 100, 50, 50}, 1), turned, rectangleMarkup({500, 500, 10, 10}, 3, 1)});
    DocumentSessionProbe::setPreviews(
        *f.session, {{f.session->state().markups[0].id, rectangleMarkup({300, 300, 50, 50}, 1)}});
    const ToolContext c = snapping(false, false, true);
    EXPECT_EQ(f.pressed({104, 97}, c), (Vec2{100, 100}));
    EXPECT_EQ(f.pressed({152, 125}, c), (Vec2{150, 125})) << "the right-side handle";
    EXPECT_EQ(f.pressed({303, 302}, c), (Vec2{303, 302})) << "previews never attract";
    // The turned corner comes out of sine and cosine, so it is compared with a tolerance instead
    // of exactly.
    const Vec2 corner = f.pressed({271, 172}, c);
    EXPECT_NEAR(corner.x, 270, 1e-9);
    EXPECT_NEAR(corner.y, 170, 1e-9);
    EXPECT_EQ(f.pressed({501, 499}, c), (Vec2{501, 499})) << "a markup of another page";
    EXPECT_EQ(f.pressed({501, 499}, c, 1), (Vec2{500, 500}));
    // The press is 20 away from the corner at (100, 100), beyond 17.6; at zoom 0.5 the reach
    // doubles to 35.2 and the same press snaps.
    EXPECT_EQ(f.pressed({80, 100}, c), (Vec2{80, 100})) << "17.6 is the reach at zoom 1";
    EXPECT_EQ(f.pressed({80, 100}, snapping(false, false, true, 0.5)), (Vec2{100, 100}));
    // At zoom 8 the scaled reach would be 2.2, but the floor of 8 applies: 91.9 is 8.1 away and
    // stays, 92.5 is 7.5 away and snaps.
    EXPECT_EQ(f.pressed({91.9, 100}, snapping(false, false, true, 8)), (Vec2{91.9, 100})) << "never below 8";
    EXPECT_EQ(f.pressed({92.5, 100}, snapping(false, false, true, 8)), (Vec2{100, 100}));
}

// The anchor is taken from the gesture before the current event is applied. That is why a first
// press, which has no gesture behind it, is left where it is.
TEST(DocumentSessionPointer, ShiftSnapsToFortyFiveDegreesFromTheGestureAsItWas) {
    Fixture f;
    ToolContext c = contextFor(EditorTool::rectangle);
    c.shift = true;
    EXPECT_EQ(f.pressed({10, 3}, c), (Vec2{10, 3})) << "no anchor for a first press";
    f.session->pointerDragged(0, {110, 93}, c);
    const auto* drag = f.session->interaction().as<Interaction::DragRect>();
    ASSERT_TRUE(drag);
    // Snapping turns the offset to the nearest multiple of 45 degrees and keeps its length. The
    // offset (100, 90) points at about 42 degrees, so it becomes 45 and its length of about 134.5
    // is shared equally by x and y.
    const double d = std::hypot(100, 90);
    EXPECT_NEAR(drag->current.x, 10 + d / std::sqrt(2), 1e-9);
    EXPECT_NEAR(drag->current.y, 3 + d / std::sqrt(2), 1e-9);

    // A point list: from its last point; the first click of a list has none.
    f.session->cancelInteraction();
    ToolContext poly = contextFor(EditorTool::polyline);
    // Only the first and third presses carry Shift. The third lies (30, 5) from the second, about
    // 9.5 degrees, so it is turned to the horizontal: y goes back to 7 and x becomes 50 plus the
    // full length, about 80.4.
    play(*f.session, poly, {shifted(down({5, 7})), down({50, 7}), shifted(down({80, 12}))});
    const auto* list = f.session->interaction().as<Interaction::Poly>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->points.size(), 3);
    EXPECT_EQ(list->points[0], (Vec2{5, 7}));
    EXPECT_NEAR(list->points[2].x, 50 + std::hypot(30, 5), 1e-9);
    EXPECT_NEAR(list->points[2].y, 7, 1e-9);
    // A hover with Shift snaps too, around the same last point.
    play(*f.session, poly, {shifted(hover({list->points[2].x + 10, list->points[2].y + 11}))});
    // The offset (10, 11) is at about 47.7 degrees and turns to 45, so x grows by its length
    // divided by the square root of 2, about 10.5.
    EXPECT_NEAR(f.session->interaction().as<Interaction::Poly>()->hover.x,
                list->points[2].x + std::hypot(10, 11) / std::sqrt(2), 1e-9);
}

// Each case ends either with a committed markup or with a list still open, and the counts of both
// are checked, so a list that vanished or was committed too early is noticed.
TEST(DocumentSessionPointer, PointListsFinishCloseAndMoveBetweenPages) {
    // The pick tolerance at zoom 1; the closing distance is 1.5 times this, 12 points.
    const double tol = 8;
    struct Case {
        const char* what;
        EditorTool tool;
        std::vector<PointerEvent> events;
        qsizetype markups;                // committed at the end
        std::optional<qsizetype> pending; // points of a list still open
        QList<Vec2> committedPoints = {};
    };
    // Closing needs three points and a shape that can close, and the distance is inclusive: a
    // press 12 from the first point closes, one at 12.01 becomes the fourth point. The closing
    // click itself is not stored, nor is the second press of a double click. A press on another
    // page drops the open list without committing it, leaving one point. The cloud moves by 3,
    // under its drag threshold, so the release turns the press into the first point of an outline.
    const Case cases[] = {
        {"the second press of a double click adds no point",
         EditorTool::polyline,
         {down({0, 0}), up({0, 0}), down({50, 0}), up({50, 0}), down({50, 50}), up({50, 50}),
          down({50, 50}, 0, 2), up({50, 50})},
         1,
         std::nullopt,
         {{0, 0}, {50, 0}, {50, 50}}},
        {"a closing click on the first point of three",
         EditorTool::polygon,
         {down({0, 0}), down({50, 0}), down({50, 50}), down({0, 1.5 * tol})},
         1,
         std::nullopt,
         {{0, 0}, {50, 0}, {50, 50}}},
        {"just beyond the closing distance adds a point",
         EditorTool::area,
         {down({0, 0}), down({50, 0}), down({50, 50}), down({0, 1.5 * tol + 0.01})},
         0,
         4},
        {"two points never close", EditorTool::polygon, {down({0, 0}), down({50, 0}), down({1, 1})}, 0, 3},
        {"an open polyline never closes",
         EditorTool::polyline,
         {down({0, 0}), down({50, 0}), down({50, 50}), down({1, 1})},
         0,
         4},
        {"a click on another page starts a new list there",
         EditorTool::polygon,
         {down({0, 0}), down({50, 0}), down({50, 50}), down({10, 10}, 1)},
         0,
         1},
        {"a cloud press without movement starts an outline",
         EditorTool::cloud,
         {down({0, 0}), drag({3, 0}), up({3, 0})},
         0,
         1},
        {"a cumulus outline needs three points",
         EditorTool::cumulus,
         {down({0, 0}), up({0, 0}), down({50, 0}), finish()},
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        play(*f.session, contextFor(c.tool), c.events);
        // Stops the test on a wrong count, because the call to back() below needs a committed
        // markup.
        ASSERT_EQ(f.session->state().markups.size(), c.markups);
        const auto* poly = f.session->interaction().as<Interaction::Poly>();
        // Having no open list is kept apart from a list of any length, so the two cannot be
        // confused in the comparison.
        EXPECT_EQ(poly ? std::optional<qsizetype>(poly->points.size()) : std::nullopt, c.pending);
        if (!c.committedPoints.isEmpty()) {
            const auto* path = f.session->state().markups.back().geometry.as<MarkupGeometry::Path>();
            ASSERT_TRUE(path);
            EXPECT_EQ(path->points, c.committedPoints);
        }
    }
}

// The comparison is strict: at zoom 2 a move of exactly 4 leaves the press pending and 4.01 starts
// the rectangle. Below the threshold the session cannot yet tell a drag from the first click of an
// outline.
TEST(DocumentSessionPointer, ACloudPressBecomesARectangleDragOnlyBeyondItsThreshold) {
    struct Case {
        double scaleFactor;
        double moved;
        bool rectangle;
    };
    // max(4, 0.6 tol): 4.8 at zoom 1, 4 at zoom 2, 9.6 at zoom 0.5.
    const Case cases[] = {{1, 3, false}, {1, 4.8, false}, {1, 4.81, true},   {1, 5, true},
                          {2, 4, false}, {2, 4.01, true}, {0.5, 9.6, false}, {0.5, 9.7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved);
        Fixture f;
        ToolContext context = contextFor(EditorTool::cloud);
        context.scaleFactor = c.scaleFactor;
        play(*f.session, context, {down({100, 100}), drag({100 + c.moved, 100})});
        EXPECT_EQ(f.session->interaction().is<Interaction::DragRect>(), c.rectangle);
        // Checked beside the rectangle, so that a press which lost its gesture altogether does not
        // pass as merely not being a drag.
        EXPECT_EQ(f.session->interaction().is<Interaction::CloudPending>(), !c.rectangle);
        play(*f.session, context, {drag({100, 100}, 1)}); // another page: ignored
        EXPECT_EQ(f.session->interaction().is<Interaction::DragRect>(), c.rectangle);
    }
}

// Finishing the outline commits nothing yet. The points are held in a waiting state until one more
// press gives the position of the text box, and only then does the markup appear.
TEST(DocumentSessionPointer, ACumulusOutlineWaitsForAClickOnItsOwnPage) {
    Fixture f;
    const ToolContext c = contextFor(EditorTool::cumulus);
    // The first press needs its own release, since until then it may still become a rectangle
    // drag; the later points are added on the press.
    play(*f.session, c, {down({0, 0}), up({0, 0}), down({50, 0}), down({50, 50}), finish()});
    ASSERT_TRUE(f.session->interaction().is<Interaction::CumulusCallout>());
    EXPECT_EQ(f.session->statusHint(), QStringLiteral("Click to place the Cumulus callout text box."));
    // Read after the outline is finished, so the press on the other page has to leave the counter
    // exactly here.
    const int redraws = f.view.redraws;
    play(*f.session, c, {down({70, 70}, 1)});
    EXPECT_TRUE(f.session->interaction().is<Interaction::CumulusCallout>())
        << "another page does nothing at all";
    EXPECT_EQ(f.view.redraws, redraws);
    play(*f.session, c, {up({70, 70}, 1), drag({80, 80}), up({80, 80})});
    EXPECT_TRUE(f.session->interaction().is<Interaction::CumulusCallout>()) << "a release keeps it";
    play(*f.session, c, {down({70, 70}), up({70, 70})});
    ASSERT_EQ(f.session->state().markups.size(), 1);
    const auto* cumulus = f.session->state().markups[0].geometry.as<MarkupGeometry::Cumulus>();
    ASSERT_TRUE(cumulus);
    EXPECT_EQ(cumulus->points, (QList<Vec2>{{0, 0}, {50, 0}, {50, 50}}));
    // The press point becomes the origin of the text box, which gets a size of 140 x 56.
    EXPECT_EQ(cumulus->textRect, (ostrel::Rect2{70, 70, 140, 56}));
    EXPECT_EQ(cumulus->text, QStringLiteral("Cumulus"));
    EXPECT_EQ(f.session->statusHint(), QString());
    EXPECT_TRUE(f.session->interaction().isNone());

    // A dragged rectangle of 8 x 8 waits with its corners.
    play(*f.session, c, {down({10, 10}), drag({18, 18}), up({18, 18})});
    const auto* waiting = f.session->interaction().as<Interaction::CumulusCallout>();
    ASSERT_TRUE(waiting);
    // The corners run round the rectangle from the press point, so they can be used like a clicked
    // outline.
    EXPECT_EQ(waiting->points, (QList<Vec2>{{10, 10}, {18, 10}, {18, 18}, {10, 18}}));
}

// A sample is kept when its distance from the last kept point is at least the spacing. After the
// dropped sample at spacing - 0.01 the next one at the spacing itself is kept, which would fail if
// the distance were measured from the dropped sample.
TEST(DocumentSessionPointer, PenAndLassoDropSamplesTooCloseWithoutRedrawing) {
    for (const auto& [tool, spacing] : {std::pair{EditorTool::pen, 0.4}, std::pair{EditorTool::lasso, 0.6}}) {
        SCOPED_TRACE(spacing);
        Fixture f;
        const ToolContext c = contextFor(tool);
        // Starting at x = 0 with y unchanged makes the distance exactly the x of the sample, so
        // the limit is tested without rounding error.
        play(*f.session, c, {down({0, 10})});
        int redraws = f.view.redraws;
        play(*f.session, c, {drag({spacing - 0.01, 10})});
        EXPECT_EQ(f.view.redraws, redraws);
        play(*f.session, c, {drag({spacing, 10})});
        EXPECT_EQ(f.view.redraws, redraws + 1);
        play(*f.session, c, {drag({50, 50}, 1)});
        EXPECT_EQ(f.view.redraws, redraws + 1) << "another page";
        const Interaction& g = f.session->interaction();
        const QList<Vec2> points =
            tool == EditorTool::pen ? g.as<Interaction::Pen>()->points : g.as<Interaction::Lasso>()->points;
        EXPECT_EQ(points, (QList<Vec2>{{0, 10}, {spacing, 10}}));
    }
}

// One change of the hovered id means one signal and one redraw; moving about on the same markup
// causes neither.
TEST(DocumentSessionPointer, HoverRedrawsOnlyWhenTheHoveredMarkupChanges) {
    Fixture f;
    f.add({rectangleMarkup({100, 100, 50, 50}, 1), rectangleMarkup({300, 300, 50, 50}, 2)});
    const QUuid first = f.session->state().markups[0].id;
    QSignalSpy changed(f.session.get(), &DocumentSession::hoveredMarkupIDChanged);
    const ToolContext pointer = contextFor(EditorTool::pointer);
    const int redraws = f.view.redraws;
    // All three points lie on or near the sides of the first markup, so the id is set once and
    // then stays.
    play(*f.session, pointer, {hover({100, 120}), hover({102, 120}), hover({149, 130})});
    EXPECT_EQ(f.session->hoveredMarkupID(), first);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.view.redraws, redraws + 1);
    play(*f.session, pointer, {hover({100, 120}, 1)});
    EXPECT_EQ(f.session->hoveredMarkupID(), std::nullopt) << "nothing there on page 1";
    play(*f.session, pointer, {hover({100, 120})});
    play(*f.session, contextFor(EditorTool::rectangle), {hover({100, 120}), hover({300, 300})});
    EXPECT_EQ(f.session->hoveredMarkupID(), std::nullopt) << "drawing tools hover nothing";
    // The four changes are: set, cleared on page 1, set again, and cleared by the rectangle tool.
    // The last hover finds the id already empty and adds none.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(f.view.redraws, redraws + 4);

    // Previews are what is hovered.
    DocumentSessionProbe::setPreviews(*f.session, {{first, rectangleMarkup({500, 500, 20, 20}, 1)}});
    // The first markup is committed at (100, 100) but previewed at (500, 500); a hit on the lower
    // side of the preview has to report its id.
    play(*f.session, contextFor(EditorTool::select), {hover({510, 500})});
    EXPECT_EQ(f.session->hoveredMarkupID(), first);
}

// Needs a selecting tool and a markup that holds text: the plain rectangle asks for nothing, nor
// does a double click with the rectangle tool on the text box.
TEST(DocumentSessionPointer, ADoubleClickOnTextAsksForItsText) {
    Fixture f;
    Markup box = markupOn(MarkupKind::textBox, 0, 1);     // (100, 500, 160, 64)
    Markup callout = markupOn(MarkupKind::callout, 0, 2); // (100, 100, 160, 64)
    Markup plain = rectangleMarkup({300, 300, 50, 50}, 3);
    f.add({box, callout, plain});
    struct Case {
        EditorTool tool;
        Vec2 at;
        std::optional<QUuid> prompted;
    };
    const Case cases[] = {{EditorTool::pointer, {150, 530}, box.id},
                          {EditorTool::select, {150, 130}, callout.id},
                          {EditorTool::pointer, {300, 320}, std::nullopt},
                          {EditorTool::rectangle, {150, 530}, std::nullopt}};
    for (const Case& c : cases) {
        // Prompt, selection and gesture are all reset, or a result of the previous case could
        // satisfy this one.
        f.session->setTextPrompt(std::nullopt);
        f.session->setSelection({});
        f.session->cancelInteraction();
        // Read after the resets, so a redraw caused by them is not counted.
        const int redraws = f.view.redraws;
        play(*f.session, contextFor(c.tool), {down(c.at, 0, 2)});
        ASSERT_EQ(f.session->textPrompt().has_value(), c.prompted.has_value());
        if (c.prompted) {
            EXPECT_EQ(f.session->textPrompt()->markupID, *c.prompted);
            EXPECT_EQ(f.session->selection(), QSet<QUuid>{*c.prompted});
            EXPECT_EQ(f.view.redraws, redraws) << "no redraw";
        }
    }
    EXPECT_EQ(f.session->textPrompt(), std::nullopt);
}

// The cleanup does not depend on a gesture having begun: the first release comes without a press
// and still drops the planted previews, with a single redraw.
TEST(DocumentSessionPointer, AReleaseEndsTheGestureEmptiesReadoutAndPreviewsAndRedraws) {
    Fixture f;
    f.add({rectangleMarkup({100, 100, 50, 50}, 1)});
    const QUuid id = f.session->state().markups[0].id;
    DocumentSessionProbe::setPreviews(*f.session, {{id, rectangleMarkup({300, 300, 50, 50}, 1)}});
    const int redraws = f.view.redraws;
    f.session->pointerUp(0, {10, 10}, contextFor(EditorTool::pointer));
    EXPECT_EQ(f.session->displayMarkups(), f.session->state().markups);
    EXPECT_EQ(f.session->liveReadout(), QString());
    EXPECT_EQ(f.view.redraws, redraws + 1);
    EXPECT_TRUE(f.session->interaction().isNone());

    // A release on another page ends a drag on its own page.
    play(*f.session, contextFor(EditorTool::rectangle),
         {down({10, 10}), drag({60, 60}), drag({90, 90}, 1), up({60, 40}, 1)});
    // The drag to (90, 90) on page 1 is ignored, but the position of the release counts although
    // it too names page 1: from (10, 10) to (60, 40) gives 50 x 30. The markup stays on page 0,
    // where the press was.
    ASSERT_EQ(f.session->state().markups.size(), 2);
    EXPECT_EQ(f.session->state().markups.back().pageIndex, 0);
    EXPECT_EQ(f.session->state().markups.back().geometry,
              MarkupGeometry(MarkupGeometry::Rectangle{{10, 10, 50, 30}}));
    EXPECT_TRUE(holdsInvariants(*f.session, f.foreign));
}

TEST(DocumentSessionPointer, CancelResyncsTheAnnotationsOnlyWhenPreviewsExisted) {
    Fixture f;
    f.add({rectangleMarkup({100, 100, 50, 50}, 1)});
    // While a page has a scale every sync makes the scale store anew, which tells a sync apart.
    ASSERT_TRUE(f.session->applyScale(quarterInch(), {0}));
    const Markup committed = f.session->state().markups[0];
    // Created after the scale is applied, so the sync that causes is not counted.
    QSignalSpy syncs(f.session.get(), &DocumentSession::managedObjectNumbersChanged);

    play(*f.session, contextFor(EditorTool::polyline), {down({0, 0}), down({50, 0})});
    f.session->cancelInteraction();
    EXPECT_EQ(syncs.count(), 0);
    EXPECT_TRUE(f.session->interaction().isNone());

    DocumentSessionProbe::setPreviews(*f.session, {{committed.id, rectangleMarkup({300, 300, 50, 50}, 1)}});
    f.session->syncAnnotations(); // the annotation shows the preview, as during a drag
    // The sync just made is not the one under test; what remains is counted from the cancel alone.
    syncs.clear();
    play(*f.session, contextFor(EditorTool::image), {down({0, 0})}); // a status hint to keep
    f.session->setSelection({committed.id});
    f.session->cancelInteraction();
    EXPECT_EQ(syncs.count(), 1);
    // The annotation has to be back at the committed geometry. The checks below show that
    // cancelling leaves the status hint and the selection as they were.
    EXPECT_EQ(f.session->annotationMap().value(committed.id)->markup(), committed);
    EXPECT_EQ(f.session->statusHint(), ostrel::instruction(EditorTool::image));
    EXPECT_EQ(f.session->selection(), QSet<QUuid>{committed.id});
    EXPECT_TRUE(holdsInvariants(*f.session, f.foreign));
}

// The open polygon is dropped and not committed, so the finish sent afterwards finds no list to
// complete.
TEST(DocumentSessionPointer, PreparingASaveEndsTheGesture) {
    Fixture f;
    play(*f.session, contextFor(EditorTool::polygon), {down({0, 0}), down({50, 0})});
    ASSERT_FALSE(f.session->interaction().isNone());
    EXPECT_EQ(f.session->prepareForSave(), std::nullopt);
    EXPECT_TRUE(f.session->interaction().isNone());
    play(*f.session, contextFor(EditorTool::polygon), {finish()});
    EXPECT_TRUE(f.session->state().markups.isEmpty());
}
