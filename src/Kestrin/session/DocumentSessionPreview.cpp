// What the canvas shows of a gesture in progress: the preview markup, the gesture's raw points
// and the live measurement text. None of it changes the document.

#include "session/DocumentSession.h"

#include "geometry/Geometry.h"
#include "measure/MeasurementEngine.h"
#include "support/NumberFormat.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <span>

namespace kestrin {

using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupGeometry;
using ostrel::MarkupKind;
using ostrel::MarkupStyle;
using ostrel::Rect2;
using ostrel::ToolContext;
using ostrel::Vec2;

namespace {

// Derives what is shown of an unfinished gesture from m_interaction and the tool.
// draftPreviewMarkup builds a throwaway markup: gestureDraft picks page, kind, geometry and style,
// passing rectangle drags on to rectangleDraft, and the common fields and the measurement follow.
// draftPoints gives the bare outline, and updateLiveReadout writes the measured text. The three
// choose by gesture independently, so a new gesture kind has to be considered in each. Where a
// point list is in progress, all of them add the hover point to a copy of it.
std::span<const Vec2> spanOf(const QList<Vec2>& points) {
    return {points.constData(), std::size_t(points.size())};
}

QList<Vec2> cornersOf(const Rect2& r) {
    const auto corners = r.corners();
    return QList<Vec2>(corners.begin(), corners.end());
}

// Accepts a drag in any direction and never yields a negative size: from (50, 80) to (20, 100)
// gives x 20, y 80, width 30, height 20.
Rect2 spanned(const Vec2& o, const Vec2& c) {
    return {std::min(o.x, c.x), std::min(o.y, c.y), std::abs(o.x - c.x), std::abs(o.y - c.y)};
}

MarkupStyle cloudy(MarkupStyle style) {
    style.pattern = ostrel::MarkupStrokePattern::cloud;
    // Written as a negation so that NaN is replaced as well as zero and negative values.
    if (!(style.cloudIntensity > 0)) {
        style.cloudIntensity = 2;
    }
    return style;
}

bool isCloudTool(EditorTool tool) {
    return tool == EditorTool::cloud || tool == EditorTool::cumulus;
}

// The shape a preview is made of, before the common fields are filled in.
struct Draft {
    int page = 0;
    MarkupKind kind = MarkupKind::rectangle;
    MarkupGeometry geometry;
    MarkupStyle style;
};

std::optional<Draft> rectangleDraft(const Interaction& gesture, const ToolContext& context) {
    int page = 0;
    Vec2 o, c;
    if (const auto* g = gesture.as<Interaction::DragRect>()) {
        page = g->page, o = g->origin, c = g->current;
    } else if (const auto* g = gesture.as<Interaction::CloudPending>()) {
        page = g->page, o = g->origin, c = g->current;
    } else {
        return std::nullopt;
    }
    const Rect2 r = spanned(o, c);
    // One side is enough: a flat drag of 40 by 0 still gets a preview, while one of 0.3 by 0.3
    // does not. The negated form also turns away a rectangle whose sides are both NaN.
    if (!(r.width >= 0.5 || r.height >= 0.5)) {
        return std::nullopt;
    }
    MarkupStyle style = context.style;
    switch (context.tool) {
    case EditorTool::zoomRectangle:
    case EditorTool::snapshot:
        // These drags never become a markup, so there is nothing to preview; their outline is
        // still available from draftPoints.
        return std::nullopt;
    case EditorTool::highlight:
        // A fill chosen by the user is kept; yellow only stands in when there is none.
        if (!style.fill) {
            style.fill = ostrel::RGBA::yellow;
        }
        return Draft{page, MarkupKind::highlight, MarkupGeometry::Quads{{r}}, style};
    case EditorTool::typewriter:
        // Bare text in the font colour, without fill or border, that then shares the text box
        // draft below. Only the local copy of the style is changed, not the one in the context.
        style.stroke = style.fontColor;
        style.fill.reset();
        style.lineWidth = 0;
        [[fallthrough]];
    case EditorTool::note:
    case EditorTool::textBox:
    case EditorTool::stamp:
        return Draft{page, MarkupKind::textBox, MarkupGeometry::Text{r, QStringLiteral("Text"), std::nullopt},
                     style};
    case EditorTool::cloud:
    case EditorTool::cumulus:
        return Draft{page, MarkupKind::cloud, MarkupGeometry::Cloud{r}, cloudy(style)};
    case EditorTool::ellipse:
        return Draft{page, MarkupKind::ellipse, MarkupGeometry::Ellipse{r}, style};
    case EditorTool::area:
    case EditorTool::volume:
        // The rectangle is handed on as a closed path of its four corners, so dragged and
        // point-by-point areas have the same kind of geometry.
        return Draft{page, MarkupKind::area, MarkupGeometry::Path{cornersOf(r), true}, style};
    default:
        return Draft{page, MarkupKind::rectangle, MarkupGeometry::Rectangle{r}, style};
    }
}

std::optional<Draft> gestureDraft(const Interaction& gesture, const ToolContext& context) {
    if (const auto* g = gesture.as<Interaction::Pen>()) {
        // A single sample is a press without movement and has no line to draw.
        if (g->points.size() < 2) {
            return std::nullopt;
        }
        return Draft{g->page, MarkupKind::pen, MarkupGeometry::Stroke{g->points}, context.style};
    }
    if (const auto* g = gesture.as<Interaction::DragLine>()) {
        if (!(g->origin.distance(g->current) >= 0.5)) {
            return std::nullopt;
        }
        switch (context.tool) {
        case EditorTool::callout:
            // Not where the committed callout's box goes: the box follows the pointer.
            return Draft{g->page, MarkupKind::callout,
                         MarkupGeometry::Text{
                             {g->current.x, g->current.y, 120, 48}, QStringLiteral("Callout"), g->origin},
                         context.style};
        case EditorTool::arrow:
            return Draft{g->page, MarkupKind::arrow, MarkupGeometry::Line{g->origin, g->current},
                         context.style};
        case EditorTool::dimension:
        case EditorTool::length:
        case EditorTool::diameter:
        case EditorTool::radius:
            // All four tools preview as the same length markup, diameter and radius included;
            // calibrate goes to the plain line below.
            return Draft{g->page, MarkupKind::length, MarkupGeometry::Line{g->origin, g->current},
                         context.style};
        default:
            return Draft{g->page, MarkupKind::line, MarkupGeometry::Line{g->origin, g->current},
                         context.style};
        }
    }
    if (const auto* g = gesture.as<Interaction::Poly>()) {
        QList<Vec2> points = g->points;
        // The gesture's own list stays as it is. A list with one placed point already makes a
        // segment together with the hover point.
        points.append(g->hover);
        if (points.size() < 2) {
            return std::nullopt;
        }
        // Closing shapes are shown open until they are finished.
        const MarkupGeometry path = MarkupGeometry::Path{std::move(points), false};
        if (isCloudTool(context.tool)) {
            return Draft{g->page, MarkupKind::cloud, path, cloudy(context.style)};
        }
        // A tool that has no markup kind of its own, for instance after a switch in the middle of
        // a list, falls back to a polyline.
        return Draft{g->page, ostrel::markupKind(context.tool).value_or(MarkupKind::polyline), path,
                     context.style};
    }
    if (const auto* g = gesture.as<Interaction::CumulusCallout>()) {
        // Closed, unlike the point list above: this outline is finished and only its text box is
        // still to be placed.
        return Draft{g->page, MarkupKind::cloud, MarkupGeometry::Path{g->points, true},
                     cloudy(context.style)};
    }
    return rectangleDraft(gesture, context);
}

} // namespace

std::optional<Markup> DocumentSession::draftPreviewMarkup(const ToolContext& context) const {
    const std::optional<Draft> d = gestureDraft(m_interaction, context);
    if (!d) {
        return std::nullopt;
    }
    // A fixed time instead of the clock, so the dates of a preview do not change from one call to
    // the next; it is built once and reused.
    static const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    Markup m;
    // A new id on every call, so a preview matches no committed markup, and two previews of the
    // same gesture cannot be compared by id.
    m.id = QUuid::createUuid();
    m.kind = d->kind;
    m.pageIndex = d->page;
    m.author = context.author;
    m.createdAt = epoch;
    m.modifiedAt = epoch;
    m.subject = context.subject.value_or(ostrel::defaultSubject(d->kind));
    m.style = d->style;
    m.geometry = d->geometry;
    // Comes last because the measurement depends on the kind, geometry and page set above; the
    // scale is that of the gesture's page, not of the current one.
    return m.remeasured(m_state.scale(d->page));
}

std::optional<DocumentSession::DraftPoints> DocumentSession::draftPoints() const {
    if (const auto* g = m_interaction.as<Interaction::Pen>()) {
        // The last value is false for strokes, lines and unfinished point lists, whose ends stay
        // apart, and true for rectangles, lassos and cumulus outlines.
        return DraftPoints{g->page, g->points, false};
    }
    if (const auto* g = m_interaction.as<Interaction::DragRect>()) {
        // No minimum size here, unlike in rectangleDraft: right after the press the four corners
        // coincide.
        return DraftPoints{g->page, cornersOf(spanned(g->origin, g->current)), true};
    }
    if (const auto* g = m_interaction.as<Interaction::CloudPending>()) {
        return DraftPoints{g->page, cornersOf(spanned(g->origin, g->current)), true};
    }
    if (const auto* g = m_interaction.as<Interaction::Marquee>()) {
        return DraftPoints{g->page, cornersOf(spanned(g->origin, g->current)), true};
    }
    if (const auto* g = m_interaction.as<Interaction::DragLine>()) {
        return DraftPoints{g->page, {g->origin, g->current}, false};
    }
    if (const auto* g = m_interaction.as<Interaction::Poly>()) {
        QList<Vec2> points = g->points;
        points.append(g->hover);
        return DraftPoints{g->page, std::move(points), false};
    }
    if (const auto* g = m_interaction.as<Interaction::CumulusCallout>()) {
        return DraftPoints{g->page, g->points, true};
    }
    if (const auto* g = m_interaction.as<Interaction::Lasso>()) {
        // A lasso has no preview markup, so these points are what there is to show of it; the same
        // goes for the marquee above.
        return DraftPoints{g->page, g->points, true};
    }
    return std::nullopt;
}

QString DocumentSession::areaReadout(const QList<Vec2>& points, int page) const {
    return ostrel::MeasurementEngine::area(ostrel::Geometry::polygonArea(spanOf(points)), m_state.scale(page))
        .display;
}

QString DocumentSession::lengthReadout(const QList<Vec2>& points, int page) const {
    const double length = ostrel::Geometry::polylineLength(spanOf(points), false);
    // A press without real movement shows no text instead of a zero length; the negated test drops
    // NaN too.
    if (!(length > 0.5)) {
        return QString();
    }
    return ostrel::MeasurementEngine::length(length, m_state.scale(page)).display;
}

void DocumentSession::updateLiveReadout(const ToolContext& context) {
    // Starts empty and is published at the end in every case, so a gesture without a readout, or
    // none at all, clears the previous text.
    QString text;
    const EditorTool tool = context.tool;
    if (const auto* g = m_interaction.as<Interaction::Pen>()) {
        text = lengthReadout(g->points, g->page);
    } else if (const auto* g = m_interaction.as<Interaction::DragRect>()) {
        const Rect2 r = spanned(g->origin, g->current);
        if (tool == EditorTool::cloud || tool == EditorTool::rectangle || tool == EditorTool::ellipse ||
            tool == EditorTool::area || tool == EditorTool::volume) {
            text = areaReadout(cornersOf(r), g->page);
        } else if (tool == EditorTool::typewriter || tool == EditorTool::textBox) {
            // Text boxes show their size in points whatever the page's scale, for example "120 ×
            // 48 pt".
            text = ostrel::formatFixed(r.width, 0) + QString::fromUtf8(" × ") +
                   ostrel::formatFixed(r.height, 0) + QStringLiteral(" pt");
        }
    } else if (const auto* g = m_interaction.as<Interaction::DragLine>()) {
        const double d = g->origin.distance(g->current);
        // Calibration shows the distance in points and leaves the page's scale out of it; the
        // other line tools go through that scale.
        text = tool == EditorTool::calibrate
                   ? ostrel::formatFixed(d, 1) + QStringLiteral(" pt")
                   : ostrel::MeasurementEngine::length(d, m_state.scale(g->page)).display;
    } else if (const auto* g = m_interaction.as<Interaction::Poly>()) {
        QList<Vec2> points = g->points;
        points.append(g->hover);
        const qsizetype n = points.size();
        // The hover point counts in n, so two placed points and the pointer already form a
        // triangle with an area.
        if ((tool == EditorTool::cumulus || tool == EditorTool::polygon || tool == EditorTool::area) &&
            n > 2) {
            text = areaReadout(points, g->page);
        } else if (tool == EditorTool::angle && n >= 3) {
            // The last three points are used. With two placed, n is 3 and the indices are 0, 1 and
            // 2, the last being the hover point, so the angle follows the pointer until the third
            // press.
            text = ostrel::formatFixed(
                       ostrel::Geometry::angleDegrees(points[n - 3], points[n - 2], points[n - 1]), 1) +
                   QString::fromUtf8("°");
        } else {
            // Everything else shows the length so far, the stretch to the pointer included. An
            // area tool with a single placed point ends up here as well, as two points enclose
            // nothing.
            text = lengthReadout(points, g->page);
        }
    }
    setLiveReadout(text);
}

} // namespace kestrin
