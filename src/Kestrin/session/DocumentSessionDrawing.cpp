// How each drawing, measuring and one-click tool of a document session ends: the markup it
// builds, the undo step it records and the prompt that follows.

#include "session/DocumentSession.h"

#include "annotations/MarkupDrawing.h"
#include "editing/MarkupFactory.h"
#include "geometry/Geometry.h"
#include "pdf/PdfPage.h"
#include "session/PointerTolerance.h"
#include "support/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::MarkupDraft;
using ostrel::MarkupKind;
using ostrel::Rect2;
using ostrel::ToolContext;
using ostrel::Vec2;
using ostrel::MarkupFactory::minimumLength;

namespace MarkupFactory = ostrel::MarkupFactory;

namespace {

const QString cumulusHint = QStringLiteral("Click to place the Cumulus callout text box.");

// Shared by finishPoly, which builds the path, and escape, which checks the minimum point count,
// so both judge a tool's path by the same rule. Volume is not listed because commitRect closes its
// path itself.
bool closesPath(EditorTool tool) {
    return tool == EditorTool::polygon || tool == EditorTool::perimeter || tool == EditorTool::area;
}

// The tools whose hint promises that Escape finishes their point list.
bool escapeFinishes(EditorTool tool) {
    switch (tool) {
    case EditorTool::polyline:
    case EditorTool::polygon:
    case EditorTool::polylength:
    case EditorTool::area:
        return true;
    // Perimeter, angle, cloud and cumulus land here, so Escape drops their open list however many
    // points it holds.
    default:
        return false;
    }
}

// Turns a dragged rectangle into a point list, so it can feed the same outline and path code as
// clicked points.
QList<Vec2> cornersOf(const Rect2& r) {
    const auto corners = r.corners();
    return QList<Vec2>(corners.begin(), corners.end());
}

} // namespace

// Each call takes a new id and the current time, so make one draft per markup instead of reusing
// one.
MarkupDraft DocumentSession::draft(int page, const ToolContext& context) const {
    MarkupDraft d;
    d.pageIndex = page;
    d.author = context.author;
    d.subject = context.subject;
    d.style = context.style;
    d.now = currentTime();
    d.scale = m_state.scale(page);
    d.existing = m_state.markups;
    d.id = QUuid::createUuid();
    return d;
}

// Adds the tool's own subject to a plain draft. Tools without a case keep whatever subject the
// context carries, which may be none.
MarkupDraft DocumentSession::styledDraft(int page, const ToolContext& context) const {
    MarkupDraft d = draft(page, context);
    switch (context.tool) {
    case EditorTool::typewriter:
        // Here a subject from the context wins and the fixed word is only the fallback; the cases
        // below overwrite it.
        d.subject = context.subject.value_or(QStringLiteral("Text"));
        break;
    case EditorTool::note:
        d.subject = QStringLiteral("Note");
        break;
    case EditorTool::cumulus:
        d.subject = QStringLiteral("Cumulus");
        break;
    case EditorTool::dimension:
        d.subject = QStringLiteral("Dimension");
        break;
    case EditorTool::stamp:
        d.subject = QStringLiteral("Stamp");
        break;
    case EditorTool::perimeter:
        d.subject = QStringLiteral("Perimeter");
        break;
    case EditorTool::volume:
        d.subject = QStringLiteral("Volume");
        break;
    case EditorTool::diameter:
        d.subject = QStringLiteral("Diameter");
        break;
    case EditorTool::radius:
        d.subject = QStringLiteral("Radius");
        break;
    case EditorTool::angle:
        d.subject = QStringLiteral("Angle");
        break;
    default:
        break;
    }
    return d;
}

// Records the markup as one undo step, selects it and returns to the pointer tool unless the
// context asks for reuse. An empty markup changes nothing and gives false, so callers can pass a
// factory result straight in, but may dereference it only after true.
bool DocumentSession::commit(const std::optional<Markup>& markup, const QString& name,
                             const ToolContext& context) {
    if (!markup) {
        return false;
    }
    // Only a copy is shifted onto the page and its id stays the same, so the selection here and
    // the callers' later prompts still name the right markup. The caller's own object keeps the
    // unshifted position.
    perform(MarkupCommand::addMarkup(boxesKeptOnPage(*markup)), name);
    setSelection({markup->id});
    if (!context.reuse) {
        setToolRequest(EditorTool::pointer);
    }
    return true;
}

// Moves only text boxes; a cumulus outline stays where it was drawn, and other geometry passes
// through unchanged, as does a markup whose page can't be found.
Markup DocumentSession::boxesKeptOnPage(Markup markup) const {
    const std::optional<PdfPage> page = m_document.page(markup.pageIndex);
    if (!page) {
        return markup;
    }
    const QRectF r = page->cropBox();
    // Moved the least that puts the box on the page; one larger than the page keeps its corner.
    auto fit = [&r](Rect2& box) {
        // With a page from 0 to 612, a box 180 wide at x 500 moves to min(500, 432) = 432. One 700
        // wide gives at most -88, and the outer max brings it back to 0, so the minimum edge wins
        // when both can't fit.
        box.x = std::max(std::min(box.x, r.right() - box.width), r.left());
        box.y = std::max(std::min(box.y, r.bottom() - box.height), r.top());
    };
    if (auto* text = markup.geometry.as<ostrel::MarkupGeometry::Text>()) {
        fit(text->rect);
    } else if (auto* cumulus = markup.geometry.as<ostrel::MarkupGeometry::Cumulus>()) {
        fit(cumulus->textRect);
    }
    return markup;
}

// The new id tells two prompts apart even when they name the same markup and text.
void DocumentSession::raiseTextPrompt(const Markup& markup, const QString& text) {
    setTextPrompt(TextPrompt{QUuid::createUuid(), markup.id, text});
}

void DocumentSession::commitRect(const Vec2& from, const Vec2& to, int page, const ToolContext& context) {
    const double dx = std::abs(to.x - from.x);
    const double dy = std::abs(to.y - from.y);
    // Puts the corner at the smaller coordinates whichever way the drag went: from (50, 90) to
    // (20, 30) gives x 20, y 30, width 30, height 60.
    const Rect2 r{std::min(from.x, to.x), std::min(from.y, to.y), dx, dy};
    const MarkupDraft d = styledDraft(page, context);
    switch (context.tool) {
    case EditorTool::zoomRectangle:
        if (dx > 2 && dy > 2) {
            request(ostrel::ViewCommand::ZoomTo{page, r});
        }
        break;
    case EditorTool::highlight: {
        // One long side is enough, so a drag of 100 by 1 along a line still counts. A click must
        // pass an empty list here, because highlightQuads would fall back to the tiny rectangle
        // itself.
        const QList<Rect2> rects = dx < 2 && dy < 2 ? QList<Rect2>() : highlightQuads(page, r);
        commit(MarkupFactory::highlight(rects, d), QStringLiteral("Highlight"), context);
        break;
    }
    case EditorTool::typewriter:
    case EditorTool::textBox: {
        // Too small to type into: the default box at the press point.
        const Rect2 box = dx >= 24 && dy >= 16 ? r : Rect2{from.x, from.y - 28, 180, 48};
        const std::optional<Markup> made = MarkupFactory::textBox(box, QStringLiteral("Text"), d);
        if (commit(made, ostrel::title(context.tool), context)) {
            raiseTextPrompt(*made, QStringLiteral("Text"));
        }
        break;
    }
    case EditorTool::cloud:
        commit(MarkupFactory::cloud(from, to, d), QStringLiteral("Cloud"), context);
        break;
    case EditorTool::cumulus:
        if (dx >= 8 && dy >= 8) {
            // Nothing is committed yet: the corners become the outline, and placeCumulusBox builds
            // the markup once the text box has a place.
            m_interaction = Interaction::CumulusCallout{page, cornersOf(r)};
            setStatusHint(cumulusHint);
        }
        break;
    case EditorTool::rectangle:
        commit(MarkupFactory::rectangle(from, to, d), QStringLiteral("Rectangle"), context);
        break;
    case EditorTool::ellipse:
        commit(MarkupFactory::ellipse(from, to, d), QStringLiteral("Ellipse"), context);
        break;
    case EditorTool::snapshot:
        if (dx > 2 && dy > 2) {
            copySnapshot(page, r);
        }
        break;
    case EditorTool::volume: {
        // A volume is stored as a closed area path under its own subject. It is already in the
        // document when the depth prompt opens, and the prompt refers to it by id.
        const std::optional<Markup> made = MarkupFactory::path(cornersOf(r), true, MarkupKind::area, d);
        if (commit(made, QStringLiteral("Volume"), context)) {
            setDepthPrompt(DepthPrompt{QUuid::createUuid(), made->id});
        }
        break;
    }
    default:
        break;
    }
}

// Never returns an empty list: a missing page, no text, or only slivers up to 0.5 thick all lead
// to the plain rectangle.
QList<Rect2> DocumentSession::highlightQuads(int page, const Rect2& rect) const {
    QList<Rect2> rects;
    if (const std::optional<PdfPage> pdfPage = m_document.page(page)) {
        for (const QRectF& line : pdfPage->textLineRects(QRectF(rect.x, rect.y, rect.width, rect.height))) {
            if (line.width() > 0.5 && line.height() > 0.5) {
                rects.append(Rect2{line.x(), line.y(), line.width(), line.height()});
            }
        }
    }
    if (rects.isEmpty()) {
        rects.append(rect); // no text under it: the plain rectangle
    }
    return rects;
}

void DocumentSession::commitLine(const Vec2& from, const Vec2& to, int page, const ToolContext& context) {
    const double d = from.distance(to);
    switch (context.tool) {
    case EditorTool::callout: {
        // A click or a short drag still leaves room for the leader.
        const Vec2 anchor = d < 8 ? to + Vec2{36, 36} : to;
        const std::optional<Markup> made =
            MarkupFactory::callout(from, anchor, QStringLiteral("Callout"), styledDraft(page, context));
        if (commit(made, QStringLiteral("Callout"), context)) {
            raiseTextPrompt(*made, QStringLiteral("Callout"));
        }
        break;
    }
    case EditorTool::calibrate:
        // Calibrating adds no markup; it only hands the measured length to a prompt, and a drag
        // below the minimum does nothing.
        if (d >= minimumLength) {
            setCalibrationPrompt(CalibrationPrompt{QUuid::createUuid(), page, d});
        }
        break;
    default: {
        // A tool with no markup kind of its own is drawn as a plain line.
        const MarkupKind kind = ostrel::markupKind(context.tool).value_or(MarkupKind::line);
        commit(MarkupFactory::line(from, to, kind, styledDraft(page, context)), ostrel::title(context.tool),
               context);
        break;
    }
    }
}

// Ends the open point list. Most tools commit a markup here, while a cumulus moves on to its
// second stage, placing the text box. Without an open list it does nothing.
void DocumentSession::finishPoly(const ToolContext& context) {
    const auto* poly = m_interaction.as<Interaction::Poly>();
    if (!poly) {
        return;
    }
    // Page and points are copied out first because poly points into m_interaction, which is
    // replaced below.
    const int page = poly->page;
    const QList<Vec2> points = poly->points;
    if (context.tool == EditorTool::cumulus) {
        if (points.size() < 3) {
            return; // stays open for more points
        }
        m_interaction = Interaction::CumulusCallout{page, points};
        setStatusHint(cumulusHint);
        setLiveReadout(QString());
        requestRedraw();
        return;
    }
    // The list ends whether or not anything is built.
    m_interaction = Interaction::none();
    const MarkupDraft d = styledDraft(page, context);
    if (context.tool == EditorTool::cloud) {
        commit(MarkupFactory::cloud(points, d), QStringLiteral("Cloud"), context);
    } else {
        const MarkupKind kind = ostrel::markupKind(context.tool).value_or(MarkupKind::polyline);
        std::optional<Markup> made = MarkupFactory::path(points, closesPath(context.tool), kind, d);
        QString name = ostrel::displayName(kind);
        if (context.tool == EditorTool::angle) {
            name = QStringLiteral("Angle");
            if (made && points.size() >= 3) {
                const qsizetype n = points.size();
                // Only the last three points are measured: with five points, those at indexes 2, 3
                // and 4. The result is written into the comments before commit, so it belongs to
                // the same undo step.
                const double a = ostrel::Geometry::angleDegrees(points[n - 3], points[n - 2], points[n - 1]);
                made->comments = ostrel::formatFixed(a, 1) + QStringLiteral("°");
                made->subject = QStringLiteral("Angle");
            }
        }
        commit(made, name, context);
    }
    setLiveReadout(QString());
    requestRedraw();
}

void DocumentSession::escape(const ToolContext& context) {
    const auto* poly = m_interaction.as<Interaction::Poly>();
    // The minimum depends on whether the tool closes its path. With too few points the list is
    // cancelled, not finished.
    if (poly && escapeFinishes(context.tool) &&
        poly->points.size() >= MarkupFactory::minimumPathPoints(closesPath(context.tool))) {
        finishPoly(context);
        return;
    }
    cancelInteraction();
}

void DocumentSession::placeCumulusBox(const Interaction::CumulusCallout& outline, int page, const Vec2& p,
                                      const ToolContext& context) {
    // Copied before the reset below, since outline may refer to the value held in m_interaction.
    const QList<Vec2> points = outline.points;
    m_interaction = Interaction::none();
    const std::optional<Markup> made = MarkupFactory::cumulus(
        points, Rect2{p.x, p.y, 140, 56}, QStringLiteral("Cumulus"), styledDraft(page, context));
    if (commit(made, QStringLiteral("Cumulus"), context)) {
        raiseTextPrompt(*made, QStringLiteral("Cumulus"));
    }
    setStatusHint(QString());
    setLiveReadout(QString());
    requestRedraw();
}

void DocumentSession::placeSticky(const Vec2& at, int page, const ToolContext& context) {
    // The click is the box's minimum corner: it grows right and up in page space.
    const bool note = context.tool == EditorTool::note;
    const QString text = note ? QStringLiteral("Note") : QStringLiteral("APPROVED");
    const MarkupDraft d = styledDraft(page, context);
    // The box grows to show its own text whole at the style's size.
    const Rect2 box = MarkupDrawing::grownToFitText(note ? Rect2{at.x, at.y, 36, 36} : Rect2{at.x, at.y, 120, 40},
                                                    text, d.style);
    const std::optional<Markup> made = MarkupFactory::textBox(box, text, d);
    // The commit must stay on the left of the test: with note first, a stamp would skip it and
    // never be added. A stamp's text is fixed, so only a note asks for text.
    if (commit(made, ostrel::title(context.tool), context) && note) {
        raiseTextPrompt(*made, QStringLiteral("Note"));
    }
}

void DocumentSession::placeCount(const Vec2& at, int page, const ToolContext& context) {
    commit(MarkupFactory::count(at, styledDraft(page, context)), QStringLiteral("Count"), context);
}

void DocumentSession::commitPen(const Interaction::Pen& stroke, const ToolContext& context) {
    commit(MarkupFactory::pen(stroke.points, styledDraft(stroke.page, context)), QStringLiteral("Pen"),
           context);
}

// Removes the topmost markup within the pick tolerance, which follows the view's scale factor. A
// miss leaves the selection alone.
void DocumentSession::erase(const Vec2& at, int page, const ToolContext& context) {
    const std::optional<Markup> hit = topmostCommitted(page, at, PointerTolerance::pick(context.scaleFactor));
    if (!hit) {
        return;
    }
    // Selected first because deleteSelection takes its target from the selection. A locked markup
    // therefore ends up selected, with a hint, but stays in place.
    setSelection({hit->id});
    if (hit->isLocked) {
        setStatusHint(QStringLiteral("Markup is locked."));
        return;
    }
    deleteSelection();
}

} // namespace kestrin
