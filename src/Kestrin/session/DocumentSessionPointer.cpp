// Pointer input of a document session: the snapping chain, the gesture in progress and the
// dispatch of each press, drag, move and release to the tool's handler.

#include "session/DocumentSession.h"

#include "geometry/Geometry.h"
#include "markup/MarkupHitTesting.h"
#include "pdf/PdfPage.h"
#include "session/PointerTolerance.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>

namespace kestrin {

using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::ToolContext;
using ostrel::Vec2;

namespace {

// Turns pointer events into gestures. Each press, drag, move and release first passes its point
// through snapped, which reads the gesture as it stood before the event; the handler then works on
// m_interaction, the shared record of the gesture in progress. pointerDown starts a gesture
// according to the tool, pointerDragged feeds it, and pointerUp takes it out and commits it
// according to its kind. Point lists outlive the release and grow with further presses until
// finishPoly, and a cumulus outline waits for the press that places its box.
constexpr double gridPitch = 18;

std::span<const Markup> spanOf(const QList<Markup>& markups) {
    return {markups.constData(), std::size_t(markups.size())};
}

// Stays a double all the way: huge or non-finite positions never pass through an integer.
double onGrid(double value) {
    // Rounds to the nearest multiple of the pitch: 40 / 18 is 2.2 and gives 36, 46 / 18 is 2.6 and
    // gives 54.
    return std::round(value / gridPitch) * gridPitch;
}

// Tools whose point list can be finished by pressing near its first point. The other point-list
// tools end with a double click or, for the angle, with the third point.
bool closesShape(EditorTool tool) {
    switch (tool) {
    case EditorTool::cloud:
    case EditorTool::cumulus:
    case EditorTool::polygon:
    case EditorTool::perimeter:
    case EditorTool::area:
        return true;
    default:
        return false;
    }
}

} // namespace

// Snapping.

Vec2 DocumentSession::snapped(const Vec2& point, int page, const ToolContext& context) const {
    // Each step starts from the result of the one before, so the order matters: with the grid on,
    // page edges and markup handles are searched around the grid point, not around the raw
    // pointer, and a later hit replaces an earlier one.
    Vec2 p = point;
    if (context.snapGrid) {
        p = {onGrid(p.x), onGrid(p.y)};
    }
    if (context.snapContent) {
        if (const auto found = nearestContentPoint(p, page, PointerTolerance::content(context.scaleFactor))) {
            p = *found;
        }
    }
    if (context.snapMarkup) {
        if (const auto found = nearestMarkupPoint(p, page, PointerTolerance::markup(context.scaleFactor))) {
            p = *found;
        }
    }
    // Runs after the point snaps, so the angle from the anchor wins over a handle or edge that was
    // just found. Without an anchor, as on the first press of a gesture, Shift changes nothing
    // here.
    if (context.shift) {
        // The anchor is the gesture as it was before this event.
        std::optional<Vec2> anchor;
        if (const auto* g = m_interaction.as<Interaction::DragRect>()) {
            anchor = g->origin;
        } else if (const auto* g = m_interaction.as<Interaction::DragLine>()) {
            anchor = g->origin;
        } else if (const auto* g = m_interaction.as<Interaction::Marquee>()) {
            anchor = g->origin;
        } else if (const auto* g = m_interaction.as<Interaction::Poly>(); g && !g->points.isEmpty()) {
            // The last placed point, not the hover point, which is merely where the pointer was.
            anchor = g->points.back();
        } else if (const auto* g = m_interaction.as<Interaction::Resize>()) {
            if (const auto* line = g->original.geometry.as<ostrel::MarkupGeometry::Line>()) {
                // The end that stays put is the anchor: dragging the start turns the line about
                // its end, and the other way round. Any other handle leaves the anchor unset.
                if (g->handle.kind() == ostrel::Handle::Kind::start) {
                    anchor = line->end;
                } else if (g->handle.kind() == ostrel::Handle::Kind::end) {
                    anchor = line->start;
                }
            }
        }
        if (anchor) {
            p = ostrel::Geometry::snapAngle(*anchor, p, 45);
        }
    }
    // Last, so no snap carries a drawing past the page: a gesture begun on the grey background
    // beside a page draws on that page, along its edge.
    if (ostrel::markupKind(context.tool)) {
        p = keptOnPage(p, page);
    }
    return p;
}

Vec2 DocumentSession::keptOnPage(const Vec2& point, int page) const {
    const std::optional<PdfPage> pdfPage = m_document.page(page);
    if (!pdfPage) {
        // Without a page there are no bounds to keep to, so the point comes back unchanged.
        return point;
    }
    const QRectF r = pdfPage->cropBox();
    // QRectF's right and bottom are position plus size, so bottom is the larger y whichever way
    // the axis points. On a box from 0 to 612 an x of -30 becomes 0 and 700 becomes 612.
    return {std::clamp(point.x, r.left(), r.right()), std::clamp(point.y, r.top(), r.bottom())};
}

// Works from the crop box alone; the text and drawings on the page play no part. Each candidate
// moves a single coordinate, so a point near a corner snaps to one edge and not to the corner:
// with the corner at (0, 0), the point (3, 5) becomes (0, 5) if the tolerance is at least 3.
std::optional<Vec2> DocumentSession::nearestContentPoint(const Vec2& q, int page, double tolerance) const {
    const std::optional<PdfPage> pdfPage = m_document.page(page);
    if (!pdfPage) {
        return std::nullopt;
    }
    // Normalised user space: (x, y) is the minimum corner, wherever the file puts the origin.
    const QRectF r = pdfPage->cropBox();
    const ostrel::Rect2 box{r.x(), r.y(), r.width(), r.height()};
    // The projections onto the four edges and the two centre lines, in this order.
    const Vec2 candidates[] = {{q.x, box.minY()}, {q.x, box.maxY()}, {box.minX(), q.y},
                               {box.maxX(), q.y}, {box.midX(), q.y}, {q.x, box.midY()}};
    std::optional<Vec2> best;
    double bestDistance = 0;
    for (const Vec2& c : candidates) {
        const double d = q.distance(c);
        // The strict comparison lets the earlier candidate stand when two are equally near, so the
        // order of the list decides ties.
        if (d <= tolerance && (!best || d < bestDistance)) {
            best = c;
            bestDistance = d;
        }
    }
    return best;
}

std::optional<Vec2> DocumentSession::nearestMarkupPoint(const Vec2& q, int page, double tolerance) const {
    std::optional<Vec2> best;
    double bestDistance = 0;
    // Committed markups: the per-page view holds them while no preview is shown.
    const QList<Markup> committed = m_previewOverrides.isEmpty() ? m_pages.page(page) : m_state.markups;
    // While a preview is shown the list spans the whole document, which is why the page is tested
    // again for each markup.
    for (const Markup& m : committed) {
        // Every handle lies within the drawing box: markups out of reach are passed over
        // without listing their handles (a page holds thousands).
        if (m.pageIndex != page || !m.drawingBounds().contains(q, tolerance)) {
            continue;
        }
        for (const auto& [handle, position] : ostrel::MarkupHitTesting::handles(m)) {
            const Vec2 world = ostrel::MarkupHitTesting::worldPoint(position, m);
            const double d = q.distance(world);
            if (d <= tolerance && (!best || d < bestDistance)) {
                best = world;
                bestDistance = d;
            }
        }
    }
    return best;
}

std::optional<Markup> DocumentSession::topmostCommitted(int page, const Vec2& point, double tolerance) const {
    // With a preview on screen the hit test goes through the session's own markup list instead of
    // the per-page view, so the answer still describes the committed state.
    if (m_previewOverrides.isEmpty()) {
        return m_pages.topmost(page, point, tolerance);
    }
    return ostrel::MarkupHitTesting::topmost(spanOf(m_state.markups), page, point, tolerance);
}

// The four pointer operations.

void DocumentSession::pointerDown(int page, const Vec2& point, int clickCount, const ToolContext& context) {
    const Vec2 p = snapped(point, page, context);
    const double tol = PointerTolerance::pick(context.scaleFactor);

    // Double clicks are handled before the tool switch, so the second press ends a point list
    // without adding another point to it.
    if (clickCount >= 2) {
        if (m_interaction.is<Interaction::Poly>()) {
            finishPoly(context);
            return;
        }
        if (context.tool == EditorTool::pointer || context.tool == EditorTool::select) {
            // Only the topmost markup is asked: a text box lying under a rectangle does not open
            // for editing. When the hit carries no text, the press goes on as an ordinary
            // selection below.
            const std::optional<Markup> hit = topmostCommitted(page, p, tol);
            const bool carriesText =
                hit && (hit->kind == MarkupKind::textBox || hit->kind == MarkupKind::callout ||
                        hit->kind == MarkupKind::cumulus);
            if (carriesText) {
                if (const std::optional<QString> text = hit->geometry.textContent()) {
                    setSelection({hit->id});
                    setTextPrompt(TextPrompt{QUuid::createUuid(), hit->id, *text});
                    return;
                }
            }
        }
    }

    // A waiting outline claims every press before the tool is looked at. A press on another page
    // is swallowed and the outline goes on waiting.
    if (const auto* outline = m_interaction.as<Interaction::CumulusCallout>()) {
        if (outline->page == page) {
            placeCumulusBox(*outline, page, p, context);
        }
        return;
    }

    switch (context.tool) {
    case EditorTool::pointer:
        selectDown(page, p, context, false);
        break;
    case EditorTool::select:
        selectDown(page, p, context, true);
        break;
    case EditorTool::hand:
    case EditorTool::selectText:
        m_interaction = Interaction::none();
        break;
    case EditorTool::zoom:
        if (context.shift) {
            request(ostrel::ViewCommand::ZoomOut{});
        } else {
            request(ostrel::ViewCommand::ZoomInAt{page, p});
        }
        break;
    case EditorTool::zoomRectangle:
    case EditorTool::highlight:
    case EditorTool::typewriter:
    case EditorTool::textBox:
    case EditorTool::rectangle:
    case EditorTool::ellipse:
    case EditorTool::snapshot:
    case EditorTool::volume:
        // The drag starts with zero size, origin and current point being equal. What it turns into
        // is left to commitRect, which gets the tool's context on release.
        setSelection({});
        m_interaction = Interaction::DragRect{page, p, p};
        break;
    case EditorTool::callout:
    case EditorTool::line:
    case EditorTool::arrow:
    case EditorTool::dimension:
    case EditorTool::calibrate:
    case EditorTool::length:
    case EditorTool::diameter:
    case EditorTool::radius:
        setSelection({});
        m_interaction = Interaction::DragLine{page, p, p};
        break;
    case EditorTool::cloud:
    case EditorTool::cumulus:
        // With an outline already begun, the press is its next point. Otherwise it is still open
        // whether a rectangle or an outline is meant: a drag beyond the threshold in
        // pointerDragged makes it a DragRect, a release before that makes it a Poly.
        if (m_interaction.is<Interaction::Poly>()) {
            appendPolyPoint(page, p, context);
        } else {
            setSelection({});
            m_interaction = Interaction::CloudPending{page, p, p};
        }
        break;
    case EditorTool::polyline:
    case EditorTool::polygon:
    case EditorTool::polylength:
    case EditorTool::perimeter:
    case EditorTool::area:
    case EditorTool::angle:
        appendPolyPoint(page, p, context);
        break;
    case EditorTool::pen:
        setSelection({});
        m_interaction = Interaction::Pen{page, {p}};
        break;
    case EditorTool::lasso:
        setSelection({});
        m_interaction = Interaction::Lasso{page, {p}};
        break;
    case EditorTool::eraser:
        erase(p, page, context);
        break;
    case EditorTool::note:
    case EditorTool::stamp:
        placeSticky(p, page, context);
        break;
    case EditorTool::count:
        placeCount(p, page, context);
        break;
    case EditorTool::image:
    case EditorTool::cutout:
    case EditorTool::tidefill:
        // These tools start no gesture here; a press only shows their instruction.
        setStatusHint(ostrel::instruction(context.tool));
        break;
    }
    // Called whatever the tool did, because it also empties the readout when the current gesture
    // has nothing to measure.
    updateLiveReadout(context);
    requestRedraw();
}

void DocumentSession::appendPolyPoint(int page, const Vec2& p, const ToolContext& context) {
    Interaction::Poly* poly = m_interaction.as<Interaction::Poly>();
    if (!poly || poly->page != page) {
        // A list on another page is dropped unfinished.
        setSelection({});
        m_interaction = Interaction::Poly{page, {p}, p};
        return;
    }
    const double tol = PointerTolerance::pick(context.scaleFactor);
    // The closing press is not added as a point. With a pick tolerance of 6 it may land up to 9
    // from the first point; before three points exist, a press there counts as one more point.
    if (closesShape(context.tool) && poly->points.size() >= 3 &&
        p.distance(poly->points.front()) <= 1.5 * tol) {
        finishPoly(context);
        return;
    }
    poly->points.append(p);
    poly->hover = p;
    // An angle is complete with its third point, which must be appended before the list is
    // finished. poly points into m_interaction, so nothing may use it after finishPoly has run.
    if (context.tool == EditorTool::angle && poly->points.size() >= 3) {
        finishPoly(context);
    }
}

void DocumentSession::pointerDragged(int page, const Vec2& point, const ToolContext& context) {
    const Vec2 p = snapped(point, page, context);
    // Samples closer than this to the last kept one add nothing worth a redraw.
    auto thin = [&](int gesturePage, QList<Vec2>& points, double spacing) {
        // The distance is taken from the last kept sample, not from the last event, so slow
        // movement still adds up: at a spacing of 0.4, steps of 0.3 keep every second sample on a
        // straight line.
        if (gesturePage != page || (!points.isEmpty() && p.distance(points.back()) < spacing)) {
            return false;
        }
        points.append(p);
        return true;
    };
    // Stays true for gestures without a test of their own, so they always refresh the readout and
    // the canvas.
    bool advanced = true;
    if (auto* g = m_interaction.as<Interaction::Pen>()) {
        advanced = thin(g->page, g->points, 0.4);
    } else if (auto* g = m_interaction.as<Interaction::Lasso>()) {
        advanced = thin(g->page, g->points, 0.6);
    } else if (auto* g = m_interaction.as<Interaction::DragRect>()) {
        advanced = g->page == page;
        if (advanced) {
            g->current = p;
        }
    } else if (auto* g = m_interaction.as<Interaction::DragLine>()) {
        advanced = g->page == page;
        if (advanced) {
            g->current = p;
        }
    } else if (auto* g = m_interaction.as<Interaction::Poly>()) {
        g->hover = p;
    } else if (auto* g = m_interaction.as<Interaction::CloudPending>()) {
        advanced = g->page == page;
        if (advanced) {
            // The floor of 4 keeps a slight tremble from becoming a rectangle: a pick tolerance of
            // 10 gives 6, while one of 5 would give 3 and is raised to 4.
            const double threshold = std::max(4.0, 0.6 * PointerTolerance::pick(context.scaleFactor));
            if (g->origin.distance(p) > threshold) {
                // The rectangle starts at the press point, so the movement made so far counts. The
                // assignment replaces the gesture that g points into; g must not be used
                // afterwards.
                m_interaction = Interaction::DragRect{g->page, g->origin, p};
            } else {
                g->current = p;
            }
        }
    } else if (m_interaction.is<Interaction::Move>() || m_interaction.is<Interaction::Resize>() ||
               m_interaction.is<Interaction::Rotate>()) {
        advanced = dragPreviews(page, p);
    } else if (auto* g = m_interaction.as<Interaction::Marquee>()) {
        g->current = p;
    }
    if (!advanced) {
        return;
    }
    updateLiveReadout(context);
    requestRedraw();
}

void DocumentSession::pointerMoved(int page, const Vec2& point, const ToolContext& context) {
    const Vec2 p = snapped(point, page, context);
    // A point list also follows the pointer between presses, with no button held, so its next
    // segment can be shown before it is placed.
    if (auto* poly = m_interaction.as<Interaction::Poly>()) {
        poly->hover = p;
        updateLiveReadout(context);
        requestRedraw();
    }
    updateHover(page, p, context);
}

void DocumentSession::updateHover(int page, const Vec2& p, const ToolContext& context) {
    std::optional<QUuid> hovered;
    if (context.tool == EditorTool::pointer || context.tool == EditorTool::select) {
        if (const auto hit = topmostShown(page, p, PointerTolerance::pick(context.scaleFactor))) {
            hovered = hit->id;
        }
    }
    // With any other tool hovered stays empty, so switching tools clears the old highlight on the
    // next move. Moves within the same markup cost no redraw.
    if (hovered == m_hoveredMarkupID) {
        return;
    }
    setHoveredMarkupID(hovered);
    requestRedraw();
}

void DocumentSession::pointerUp(int page, const Vec2& point, const ToolContext& context) {
    Q_UNUSED(page); // the gesture's own page counts
    // Must come before the gesture is taken out below, because snapped reads the Shift anchor from
    // m_interaction.
    const Vec2 p = snapped(point, page, context);
    // The gesture ends unless its row keeps it; a commit may start the next one (a cumulus box).
    const Interaction gesture = std::exchange(m_interaction, Interaction::none());
    if (const auto* g = gesture.as<Interaction::Pen>()) {
        commitPen(*g, context);
    } else if (const auto* g = gesture.as<Interaction::DragRect>()) {
        // The release point is used instead of the gesture's current one, so the result is right
        // even if no drag event arrived for the last stretch.
        commitRect(g->origin, p, g->page, context);
    } else if (const auto* g = gesture.as<Interaction::DragLine>()) {
        commitLine(g->origin, p, g->page, context);
    } else if (const auto* g = gesture.as<Interaction::CloudPending>()) {
        // Too little movement for a rectangle: a cloud outline starting at the press point.
        m_interaction = Interaction::Poly{g->page, {g->origin}, p};
    } else if (const auto* g = gesture.as<Interaction::Move>()) {
        // The originals are the markups from before the drag. Committing comes before the preview
        // overrides are cleared at the end of this method.
        commitPreview(g->originals, QStringLiteral("Move Markup"));
    } else if (const auto* g = gesture.as<Interaction::Resize>()) {
        commitPreview({g->original}, QStringLiteral("Resize Markup"));
    } else if (const auto* g = gesture.as<Interaction::Rotate>()) {
        commitPreview({g->original}, QStringLiteral("Rotate Markup"));
    } else if (const auto* g = gesture.as<Interaction::Marquee>()) {
        selectMarquee(*g, p, context);
    } else if (const auto* g = gesture.as<Interaction::Lasso>()) {
        selectLasso(g->page, g->points, context);
    } else {
        m_interaction = gesture; // a point list, a waiting cumulus outline, or nothing
    }
    // Tests m_interaction and not the gesture taken out above, since a commit may have put a new
    // one in its place.
    if (m_interaction.is<Interaction::Poly>() || m_interaction.is<Interaction::CumulusCallout>()) {
        updateLiveReadout(context);
    } else {
        setLiveReadout(QString());
        setPreviewOverrides({});
    }
    requestRedraw();
}

void DocumentSession::cancelInteraction() {
    // Annotations are synchronised only if a preview was shown, and only after the overrides are
    // gone, so the sync does not meet them again.
    if (!m_previewOverrides.isEmpty()) {
        setPreviewOverrides({});
        syncAnnotations();
    }
    m_interaction = Interaction::none();
    setLiveReadout(QString());
    requestRedraw();
}

} // namespace kestrin
