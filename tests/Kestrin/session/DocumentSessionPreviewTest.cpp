/*
 * Checks what a session shows while a gesture is still open: the live readout text, the preview
 * markup, the outline points and the pixels they produce. Scripted events are played into a new
 * session, normally stopping before the release, and the session is then asked for liveReadout,
 * draftPreviewMarkup or draftPoints. Moving, resizing and rotating take another path and appear
 * through displayMarkups and the annotations instead. The final test paints page, annotations,
 * preview and outline together and counts dark pixels.
 */
#include <gtest/gtest.h>

#include "annotations/KestrinMarkupAnnotation.h"
#include "annotations/MarkupDrawing.h"
#include "measure/MeasurementEngine.h"
#include "pdf/PdfPage.h"
#include "session/DocumentSession.h"
#include "session/PointerScript.h"
#include "session/SessionTestSupport.h"

#include <QDir>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>
#include <numbers>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupGeometry;
using ostrel::MarkupKind;
using ostrel::Rect2;
using ostrel::ToolContext;
using ostrel::Vec2;

namespace {

// Two letter pages; page 1 has a quarter-inch scale (18 points to the foot).
std::unique_ptr<DocumentSession> twoPages() {
    // Only page index 1 is scaled, so events that name no page land on page 0 and are read out in
    // points. The two pages let one session show both behaviours.
    auto session = sessionOf(pagesWithAnnotations(2));
    session->applyScale(quarterInch(), {1});
    return session;
}

QString squarePoints(const char* number) {
    return QString::fromUtf8(number) + QString::fromUtf8(" pt²");
}

} // namespace

// The tool decides which quantity is shown. Three points at a right angle give 90 degrees as an
// angle, 10 x 10 / 2 = 50.0 square points as a polygon, and 10 + 10 = 20.00 points as a cloud
// outline. An angle or polygon with just one point and the pointer falls back to a length.
TEST(DocumentSessionPreview, TheReadoutMeasuresTheGesture) {
    // Takes the expected text from the engine, so these cases pin down which length and scale are
    // used and not how the text is formatted.
    auto scaled = [](double points) {
        return ostrel::MeasurementEngine::length(points, quarterInch()).display;
    };
    struct Case {
        const char* what;
        EditorTool tool;
        std::vector<PointerEvent> events;
        QString readout;
    };
    // A text box shows its rounded size, so 100.4 x 49.6 reads 100 × 50. Calibration stays in
    // points even on the scaled page, since it is what sets a scale. A cloud press moved by (3, 3)
    // has gone about 4.2, under the threshold of 4.8, and shows nothing until the move to (20, 10)
    // makes it a drag. A pen stroke of 0.5 is still too short for a readout.
    const Case cases[] = {
        {"a text box drag",
         EditorTool::textBox,
         {down({0, 0}), drag({100.4, 49.6})},
         QString::fromUtf8("100 × 50 pt")},
        {"a rectangle drag", EditorTool::rectangle, {down({0, 0}), drag({20, 10})}, squarePoints("200.0")},
        {"a volume drag on a scaled page",
         EditorTool::volume,
         {down({0, 0}, 1), drag({36, 18}, 1)},
         ostrel::MeasurementEngine::area(36 * 18, quarterInch()).display},
        {"a highlight drag", EditorTool::highlight, {down({0, 0}), drag({20, 10})}, QString()},
        {"a calibration on a scaled page",
         EditorTool::calibrate,
         {down({0, 0}, 1), drag({72.26, 0}, 1)},
         QStringLiteral("72.3 pt")},
        {"a length on a scaled page", EditorTool::length, {down({0, 0}, 1), drag({36, 0}, 1)}, scaled(36)},
        {"a line", EditorTool::line, {down({0, 0}), drag({3, 4})}, QStringLiteral("5.00 pt")},
        {"an angle",
         EditorTool::angle,
         {down({0, 0}), down({10, 0}), hover({10, 10})},
         QString::fromUtf8("90.0°")},
        {"an angle of two points",
         EditorTool::angle,
         {down({0, 0}), hover({10, 0})},
         QStringLiteral("10.00 pt")},
        {"a pen of half a point", EditorTool::pen, {down({0, 0}), drag({0.5, 0})}, QString()},
        {"a longer pen",
         EditorTool::pen,
         {down({0, 0}), drag({0.5, 0}), drag({1, 0})},
         QStringLiteral("1.00 pt")},
        {"a polygon of one point and the pointer",
         EditorTool::polygon,
         {down({0, 0}), hover({10, 0})},
         QStringLiteral("10.00 pt")},
        {"a polygon of two points and the pointer",
         EditorTool::polygon,
         {down({0, 0}), down({10, 0}), hover({10, 10})},
         squarePoints("50.0")},
        {"a cloud outline",
         EditorTool::cloud,
         {down({0, 0}), up({0, 0}), down({10, 0}), hover({10, 10})},
         QStringLiteral("20.00 pt")},
        {"a cumulus outline",
         EditorTool::cumulus,
         {down({0, 0}), up({0, 0}), down({10, 0}), hover({10, 10})},
         squarePoints("50.0")},
        {"a cloud press", EditorTool::cloud, {down({0, 0}), drag({3, 3})}, QString()},
        {"a cloud press become a drag",
         EditorTool::cloud,
         {down({0, 0}), drag({3, 3}), drag({20, 10})},
         squarePoints("200.0")},
        {"a cumulus drag", EditorTool::cumulus, {down({0, 0}), drag({20, 10})}, QString()},
        {"a released drag", EditorTool::rectangle, {down({0, 0}), drag({20, 10}), up({20, 10})}, QString()},
        {"a finished list", EditorTool::polyline, {down({0, 0}), down({10, 0}), finish()}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each case, because many of the scripts end with the gesture still
        // open.
        auto session = twoPages();
        play(*session, contextFor(c.tool), c.events);
        EXPECT_EQ(session->liveReadout(), c.readout);
    }
}

// The comparison is made on the rounded text. 100.4 x 50 and 100.2 x 49.8 both read 100 × 50 pt,
// so the second drag sends no signal, while the move to 101 does.
TEST(DocumentSessionPreview, TheReadoutIsPublishedOnlyWhenItsTextChanges) {
    auto session = twoPages();
    QSignalSpy changed(session.get(), &DocumentSession::liveReadoutChanged);
    play(*session, contextFor(EditorTool::textBox), {down({0, 0}), drag({100.4, 50}), drag({100.2, 49.8})});
    EXPECT_EQ(changed.count(), 2) << "0 × 0 pt, then 100 × 50 pt once";
    play(*session, contextFor(EditorTool::textBox), {drag({101, 50})});
    EXPECT_EQ(changed.count(), 3);
    // The release empties the readout, and that is a change of text like any other.
    play(*session, contextFor(EditorTool::textBox), {up({101, 50})});
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(session->liveReadout(), QString());
}

// The preview must have the kind and geometry a release would commit, and be absent where the tool
// draws nothing. A case with a kind must also give a geometry, as the loop dereferences both.
TEST(DocumentSessionPreview, ThePreviewMarkupIsWhatTheToolWouldDraw) {
    ostrel::MarkupStyle filled = ostrel::MarkupStyle::standard(MarkupKind::highlight);
    filled.fill = ostrel::RGBA::blue;
    struct Case {
        const char* what;
        EditorTool tool;
        std::vector<PointerEvent> events;
        std::optional<MarkupKind> kind; // none: no preview
        std::optional<MarkupGeometry> geometry = std::nullopt;
        // Extra checks for one case; left null when kind and geometry say enough.
        std::function<void(const Markup&, const ToolContext&)> check = nullptr;
    };
    // One side is enough for a rectangle preview: 0.6 x 0 has one, 0.4 x 0.4 has none. Its width
    // is written as 10.6 - 10 because that carries the same rounding as the session's subtraction,
    // which the exact comparison needs. A callout puts its text box at the end of the drag and
    // keeps the press point as the tip. An open list includes the pointer and is not closed,
    // whereas the waiting cumulus outline is closed and ignores the hover.
    const Case cases[] = {
        {"a drag of 0.4 x 0.4", EditorTool::rectangle, {down({10, 10}), drag({10.4, 10.4})}, std::nullopt},
        {"a drag of 0.6 x 0",
         EditorTool::rectangle,
         {down({10, 10}), drag({10.6, 10})},
         MarkupKind::rectangle,
         MarkupGeometry::Rectangle{{10, 10, 10.6 - 10, 0}}},
        {"a zoom rectangle", EditorTool::zoomRectangle, {down({10, 10}), drag({50, 50})}, std::nullopt},
        {"a highlight without fill",
         EditorTool::highlight,
         {down({10, 10}), drag({50, 20})},
         MarkupKind::highlight,
         MarkupGeometry::Quads{{{10, 10, 40, 10}}},
         [](const Markup& m, const ToolContext&) { EXPECT_EQ(m.style.fill, ostrel::RGBA::yellow); }},
        {"a typewriter drag",
         EditorTool::typewriter,
         {down({10, 10}), drag({50, 20})},
         MarkupKind::textBox,
         MarkupGeometry::Text{{10, 10, 40, 10}, QStringLiteral("Text"), std::nullopt},
         [](const Markup& m, const ToolContext& c) {
             // A typewriter commits the same kind as a text box and differs by its style: no fill,
             // a line width of zero, and the font colour as stroke.
             EXPECT_EQ(m.style.stroke, c.style.fontColor);
             EXPECT_EQ(m.style.fill, std::nullopt);
             EXPECT_EQ(m.style.lineWidth, 0);
         }},
        {"a callout drag",
         EditorTool::callout,
         {down({10, 10}), drag({50, 20})},
         MarkupKind::callout,
         MarkupGeometry::Text{{50, 20, 120, 48}, QStringLiteral("Callout"), Vec2{10, 10}}},
        {"a cloud press",
         EditorTool::cloud,
         {down({10, 10}), drag({12, 13})},
         MarkupKind::cloud,
         MarkupGeometry::Cloud{{10, 10, 2, 3}},
         [](const Markup& m, const ToolContext&) {
             EXPECT_EQ(m.style.pattern, ostrel::MarkupStrokePattern::cloud);
             EXPECT_EQ(m.style.cloudIntensity, 2);
         }},
        {"a volume drag",
         EditorTool::volume,
         {down({10, 10}), drag({20, 30})},
         MarkupKind::area,
         MarkupGeometry::Path{{{10, 10}, {20, 10}, {20, 30}, {10, 30}}, true},
         [](const Markup& m, const ToolContext&) {
             // An ASSERT in here leaves just this lambda, so the loop goes on to the next case.
             // The quantity is the area of the 10 x 20 rectangle.
             ASSERT_TRUE(m.measurement);
             EXPECT_EQ(m.measurement->pdfQuantity, 200);
         }},
        {"a polygon in progress",
         EditorTool::polygon,
         {down({0, 0}), down({10, 0}), hover({10, 10})},
         MarkupKind::polygon,
         MarkupGeometry::Path{{{0, 0}, {10, 0}, {10, 10}}, false}},
        {"a cloud outline",
         EditorTool::cloud,
         {down({0, 0}), up({0, 0}), hover({10, 0})},
         MarkupKind::cloud,
         MarkupGeometry::Path{{{0, 0}, {10, 0}}, false}},
        {"a waiting cumulus outline",
         EditorTool::cumulus,
         {down({0, 0}), up({0, 0}), down({10, 0}), down({10, 10}), finish(), hover({50, 50})},
         MarkupKind::cloud,
         MarkupGeometry::Path{{{0, 0}, {10, 0}, {10, 10}}, true}},
        {"a pen of one point", EditorTool::pen, {down({0, 0})}, std::nullopt},
        {"a pen of two",
         EditorTool::pen,
         {down({0, 0}), drag({1, 1})},
         MarkupKind::pen,
         MarkupGeometry::Stroke{{{0, 0}, {1, 1}}}},
        {"a dimension",
         EditorTool::dimension,
         {down({0, 0}), drag({0, 0.5})},
         MarkupKind::length,
         MarkupGeometry::Line{{0, 0}, {0, 0.5}}},
        {"a calibration", EditorTool::calibrate, {down({0, 0}), drag({0, 0.4})}, std::nullopt},
        {"a lasso", EditorTool::lasso, {down({0, 0}), drag({10, 10})}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = twoPages();
        ToolContext context = contextFor(c.tool);
        play(*session, context, c.events);
        const std::optional<Markup> preview = session->draftPreviewMarkup(context);
        // Compares presence first; after it, a missing preview can only be an expected one and the
        // loop may skip the rest.
        ASSERT_EQ(preview.has_value(), c.kind.has_value());
        if (!preview) {
            continue;
        }
        EXPECT_EQ(preview->kind, *c.kind);
        EXPECT_EQ(preview->geometry, *c.geometry);
        EXPECT_EQ(preview->subject, ostrel::defaultSubject(*c.kind));
        // Previews carry the epoch as their times instead of the clock, so repeated previews of
        // one gesture do not differ by when they were made.
        EXPECT_EQ(preview->createdAt.toSecsSinceEpoch(), 0);
        EXPECT_EQ(preview->modifiedAt.toSecsSinceEpoch(), 0);
        // Because of the changing id, the fields are compared one by one and a preview cannot be
        // recognised again by its id.
        EXPECT_NE(session->draftPreviewMarkup(context)->id, preview->id) << "a new id at every call";
        if (c.check) {
            c.check(*preview, context);
        }
    }

    // A highlight style with a fill keeps it; a subject of the context is taken.
    auto session = twoPages();
    // The yellow of the highlight above is a fallback for a style without fill. Style and subject
    // come from the context handed to draftPreviewMarkup, so the same changed context is used for
    // the script and for the question.
    ToolContext context = contextFor(EditorTool::highlight);
    context.style = filled;
    context.subject = QStringLiteral("Check");
    play(*session, context, {down({10, 10}), drag({50, 20})});
    EXPECT_EQ(session->draftPreviewMarkup(context)->style.fill, ostrel::RGBA::blue);
    EXPECT_EQ(session->draftPreviewMarkup(context)->subject, QStringLiteral("Check"));

    // Measured with the scale of the gesture's page.
    play(*session, contextFor(EditorTool::length), {down({0, 0}, 1), drag({36, 0}, 1)});
    // The press of the length tool follows a highlight drag that was never released, so the new
    // gesture has replaced it. 36 points at 18 to the foot are 2 feet, which page 0 without a
    // scale could not give.
    const std::optional<Markup> length = session->draftPreviewMarkup(contextFor(EditorTool::length));
    ASSERT_TRUE(length && length->measurement);
    EXPECT_EQ(length->measurement->display, ostrel::MeasurementEngine::length(36, quarterInch()).display);
}

// Rectangular gestures give four corners starting from the smallest x and y, whichever way the
// drag went: from (10, 30) to (0, 0) the list begins at (0, 0). Strokes, lines and open lists are
// not closed; a lasso is. A point list has the pointer as its last point.
TEST(DocumentSessionPreview, GesturePointsOutlineTheGesture) {
    using Points = DocumentSession::DraftPoints;
    struct Case {
        const char* what;
        EditorTool tool;
        std::vector<PointerEvent> events;
        std::optional<Points> points;
    };
    const Case cases[] = {
        {"nothing", EditorTool::rectangle, {}, std::nullopt},
        {"a pen", EditorTool::pen, {down({0, 0}, 1), drag({1, 1}, 1)}, Points{1, {{0, 0}, {1, 1}}, false}},
        {"a rectangle",
         EditorTool::rectangle,
         {down({10, 30}), drag({0, 0})},
         Points{0, {{0, 0}, {10, 0}, {10, 30}, {0, 30}}, true}},
        {"a cloud press",
         EditorTool::cloud,
         {down({0, 0}), drag({1, 2})},
         Points{0, {{0, 0}, {1, 0}, {1, 2}, {0, 2}}, true}},
        {"a marquee",
         EditorTool::select,
         {down({0, 0}), drag({1, 2})},
         Points{0, {{0, 0}, {1, 0}, {1, 2}, {0, 2}}, true}},
        {"a line", EditorTool::line, {down({0, 0}), drag({5, 5})}, Points{0, {{0, 0}, {5, 5}}, false}},
        {"a point list",
         EditorTool::polyline,
         {down({0, 0}), hover({5, 5})},
         Points{0, {{0, 0}, {5, 5}}, false}},
        {"a waiting cumulus outline",
         EditorTool::cumulus,
         {down({0, 0}), drag({20, 20}), up({20, 20})},
         Points{0, {{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true}},
        {"a lasso", EditorTool::lasso, {down({0, 0}), drag({5, 5})}, Points{0, {{0, 0}, {5, 5}}, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto session = twoPages();
        play(*session, contextFor(c.tool), c.events);
        EXPECT_EQ(session->draftPoints(), c.points);
    }
}

// These gestures change a markup that already exists, so the session shows the changed markup
// itself; a draft on top of it would draw the shape twice.
TEST(DocumentSessionPreview, MoveResizeAndRotateShowNoPreviewOfTheirOwn) {
    Markup box = markupOn(MarkupKind::rectangle, 0, 1);
    box.geometry = MarkupGeometry::Rectangle{{100, 100, 100, 100}};
    const struct {
        const char* what;
        Vec2 press;
    } presses[] = {{"move", {100, 140}}, {"resize", {200, 200}}, {"rotate", {212, 212}}};
    // The press point selects the gesture on the box from (100, 100) to (200, 200). (100, 140) is
    // on the left side but 10 from its midpoint handle, more than the pick tolerance of 8, so it
    // moves; the corner resizes; a point 12 beyond the corner both ways rotates.
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        auto session = twoPages();
        session->perform(ostrel::MarkupCommand::addMarkup(box));
        session->setSelection({box.id});
        const ToolContext pointer = contextFor(EditorTool::pointer);
        play(*session, pointer, {down(p.press), drag(p.press + Vec2{20, -15})});
        EXPECT_FALSE(session->interaction().isNone());
        EXPECT_EQ(session->draftPreviewMarkup(pointer), std::nullopt);
        EXPECT_EQ(session->draftPoints(), std::nullopt);
        EXPECT_EQ(session->liveReadout(), QString());
        // The effect of the drag is visible here alone: the displayed markups already differ from
        // the committed ones before the release.
        EXPECT_NE(session->displayMarkups(), session->state().markups);
    }
}

// Draws the preview and the gesture outline at mid-gesture, and a rotation stopped at 45 degrees
// as its annotation shows it. With KESTRIN_PREVIEW_IMAGES naming a folder the images are kept.
TEST(DocumentSessionPreview, PreviewsArePaintedAtMidGesture) {
    const QString keep = qEnvironmentVariable("KESTRIN_PREVIEW_IMAGES");
    // Paints in the order of a view: page, annotations, preview, outline. Whatever comes later
    // covers what is below it.
    auto render = [&](DocumentSession& session, const ToolContext& context, const QString& name) {
        const PdfPage page = *session.pdfDocument().page(0);
        const double scale = 1.5;
        QImage image = page.render(scale, page.pixelBounds(scale), session.managedObjectNumbers());
        QPainter painter(&image);
        // Qt applies the left factor first, so page coordinates are turned into image coordinates
        // and then enlarged by the same factor the page was rendered with. Swapping the factors
        // would misplace everything drawn on top.
        painter.setTransform(page.transform() * QTransform::fromScale(scale, scale));
        for (const auto& annotation : session.annotationMap()) {
            annotation->draw(painter);
        }
        if (const std::optional<Markup> preview = session.draftPreviewMarkup(context)) {
            MarkupDrawing::draw(*preview, std::nullopt, painter);
        }
        if (const auto outline = session.draftPoints()) {
            QPolygonF polygon;
            for (const Vec2& p : outline->points) {
                polygon << QPointF(p.x, p.y);
            }
            // A pen width of 0 is cosmetic in Qt: the line stays one pixel wide whatever the
            // transform.
            painter.setPen(QPen(Qt::blue, 0, Qt::DashLine));
            outline->closed ? painter.drawPolygon(polygon) : painter.drawPolyline(polygon);
        }
        // Painting has to end before the image is saved and returned, while the painter still
        // exists.
        painter.end();
        // An unset or empty variable gives an empty string, and then no files are written.
        if (!keep.isEmpty()) {
            image.save(QDir(keep).filePath(name + QStringLiteral(".png")));
        }
        return image;
    };
    // Counts pixels darker than a gray of 200. Pure blue has a gray of 39, so the dashed outline
    // counts as ink as well as the preview.
    auto inked = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                count += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
            }
        }
        return count;
    };
    const struct {
        const char* name;
        EditorTool tool;
        std::vector<PointerEvent> events;
    } gestures[] = {
        {"rectangle", EditorTool::rectangle, {down({100, 500}), drag({300, 650})}},
        {"cloud-drag", EditorTool::cloud, {down({100, 500}), drag({300, 650})}},
        {"polygon-hover", EditorTool::polygon, {down({100, 500}), down({300, 520}), hover({250, 680})}},
        {"callout", EditorTool::callout, {down({100, 500}), drag({200, 600})}},
        {"typewriter", EditorTool::typewriter, {down({100, 500}), drag({300, 560})}},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.name);
        auto session = twoPages();
        const ToolContext context = contextFor(g.tool);
        play(*session, context, g.events);
        // The limit is low on purpose of tolerance for fonts and dashes: the 200 x 150 rectangle
        // alone has a perimeter of 1050 pixels at a scale of 1.5.
        EXPECT_GT(inked(render(*session, context, QString::fromUtf8(g.name))), 200);
    }

    // A rotation stopped at 45 degrees, before the release: the annotation shows it turned.
    auto session = twoPages();
    Markup box = markupOn(MarkupKind::rectangle, 0, 1);
    box.geometry = MarkupGeometry::Rectangle{{200, 300, 200, 100}};
    box.style = ostrel::MarkupStyle::standard(MarkupKind::rectangle);
    session->perform(ostrel::MarkupCommand::addMarkup(box));
    session->setSelection({box.id});
    // The middle of the box (200, 300, 200, 100). The press is 12 beyond its corner (400, 400)
    // both ways, which is where a rotation begins.
    const Vec2 centre{300, 350};
    const Vec2 press{412, 412};
    const ToolContext pointer = contextFor(EditorTool::pointer);
    // Turning the press point itself about the centre makes the angle of the drag exactly 45
    // degrees. No release follows, so the rotation stays open and uncommitted.
    play(*session, pointer, {down(press), drag(press.rotated(centre, std::numbers::pi / 4))});
    ASSERT_TRUE(session->interaction().is<Interaction::Rotate>());
    // The annotation is read and not the state, since it has to follow the drag while the
    // committed markup is still unturned.
    EXPECT_NEAR(session->annotationMap().value(box.id)->markup().rotationDegrees, 45, 1e-9);
    const QImage turned = render(*session, pointer, QStringLiteral("rotated-45"));
    // The corner of the box as committed lies outside the turned one.
    const QTransform toPixels = session->pdfDocument().page(0)->transform() * QTransform::fromScale(1.5, 1.5);
    // Seen in the turned box's own axes the old corner lies about 106 from the centre along the
    // long side, whose half is 100. That is some 6 points or 9 pixels outside, so the pixel must
    // be light; a box still drawn unturned would have its corner there.
    EXPECT_GT(qGray(turned.pixel(toPixels.map(QPointF(200, 300)).toPoint())), 200);
    EXPECT_GT(inked(turned), 200);
}
