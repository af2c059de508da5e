// What the markup canvas draws over the pages: the grid, the gesture in progress, the hover
// outline, the selection with its handles and the live readout tag. Everything comes from the
// session at each paint; nothing is kept.

#include "canvas/MarkupPDFView.h"

#include "annotations/MarkupDrawing.h"
#include "markup/MarkupHitTesting.h"
#include "session/DocumentSession.h"
#include "widgets/SystemColors.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kestrin {

using ostrel::Markup;
using ostrel::MarkupGeometry;
using ostrel::Vec2;

namespace {

// Counted in page units, so the grid widens with the zoom. The sizes below are in view units and
// stay the same on screen.
constexpr double kGridPitch = 18;
constexpr double kHandleSize = 8;
constexpr double kTagOffset = 14;
constexpr double kTagPaddingWidth = 10;
constexpr double kTagPaddingHeight = 6;
constexpr double kTagInsetX = 5;
constexpr double kTagInsetY = 3;
constexpr double kTagRadius = 3;
constexpr int kTagFontPixels = 11;

QColor blue(qreal alpha = 1) {
    return withOpacity(systemColor(SystemColor::systemBlue), alpha);
}

// Flat caps keep the dashes to their length: Qt's default square cap would add half a width at
// each end and narrow the gaps. A dashed pen needs a width above zero, since the pattern is
// divided by it. A width of 2 would give the pattern 2 and 1.5, which is again 4 and 3 on screen.
QPen pen(const QColor& color, qreal width, bool dashed) {
    QPen p(color, width);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    if (dashed) {
        // Qt's dashes count in pen widths; the width here is 1, so these are points.
        p.setDashPattern({4 / width, 3 / width});
        p.setDashOffset(0);
    }
    return p;
}

// Needs at least one point, because front() on an empty list is undefined. drawGesture and
// drawHover turn away lists of fewer than two before they call it.
QPainterPath pathThrough(const QList<QPointF>& points, bool closed) {
    QPainterPath path;
    path.moveTo(points.front());
    for (qsizetype i = 1; i < points.size(); ++i) {
        path.lineTo(points[i]);
    }
    if (closed) {
        path.closeSubpath();
    }
    return path;
}

QList<Vec2> corners(const ostrel::Rect2& r) {
    const auto c = r.corners();
    return {c.begin(), c.end()};
}

} // namespace

// Gathers the points that describe the shape, then takes each through worldPoint, so the result is
// in page coordinates and drawHover has only the page's view transform left to apply. The list is
// flat, with no mark where one rectangle ends and the next begins: two quads give eight points.
// The order counts, as drawHover joins the points one after the other.
QList<Vec2> MarkupPDFView::hoverOutline(const Markup& markup) {
    QList<Vec2> points = std::visit(
        [](const auto& g) -> QList<Vec2> {
            using G = std::decay_t<decltype(g)>;
            // The branches must be `if constexpr`: each shape has members the others lack, and a
            // plain `if` would have to compile for all of them.
            if constexpr (std::is_same_v<G, MarkupGeometry::Stroke> || std::is_same_v<G, MarkupGeometry::Path>) {
                return g.points;
            } else if constexpr (std::is_same_v<G, MarkupGeometry::Quads>) {
                QList<Vec2> all;
                for (const ostrel::Rect2& r : g.rects) {
                    all += corners(r);
                }
                return all;
            } else if constexpr (std::is_same_v<G, MarkupGeometry::Cumulus>) {
                return g.points + corners(g.textRect);
            } else if constexpr (std::is_same_v<G, MarkupGeometry::Line>) {
                return {g.start, g.end};
            } else if constexpr (std::is_same_v<G, MarkupGeometry::Count>) {
                // A count has a place but no extent, so it gets a box 24 units wide around it. At
                // (100, 50) the corners run from (88, 38) to (112, 62).
                const Vec2 p = g.at;
                return {{p.x - 12, p.y - 12}, {p.x + 12, p.y - 12}, {p.x + 12, p.y + 12}, {p.x - 12, p.y + 12}};
            } else {
                return corners(g.rect);  // text, ellipse, rectangle, cloud
            }
        },
        markup.geometry.shape);
    for (Vec2& p : points) {
        p = ostrel::MarkupHitTesting::worldPoint(p, markup);
    }
    return points;
}

// The later calls paint over the earlier ones, so the readout tag ends on top. The draw methods
// use m_session without testing it and rely on the render hint and the empty brush set here. They
// change pen and font freely, which the save and restore around them undo.
void MarkupPDFView::paintOverPages(QPainter& painter) {
    if (!m_session || !document()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    if (m_showsGrid) {
        drawGrid(painter);
    }
    drawGesture(painter);
    drawHover(painter);
    drawSelection(painter);
    drawReadout(painter);
    painter.restore();
}

// Covers the current page alone. Lines are laid out in page units from the box's left and top
// edges and mapped point by point, so they follow the page's place and zoom while the pen stays 1
// wide. A box from 0 to 612 gets 35 upright lines, both edges included, as 612 is 34 times 18.
void MarkupPDFView::drawGrid(QPainter& painter) const {
    const int page = currentPage();
    const QRectF b = pageBox(page);
    if (b.isEmpty() || pageRect(page).isEmpty()) {
        return;
    }
    QPainterPath lines;
    const QTransform toView = pageToView(page);
    for (double x = b.left(); x <= b.right(); x += kGridPitch) {
        lines.moveTo(toView.map(QPointF(x, b.top())));
        lines.lineTo(toView.map(QPointF(x, b.bottom())));
    }
    for (double y = b.top(); y <= b.bottom(); y += kGridPitch) {
        lines.moveTo(toView.map(QPointF(b.left(), y)));
        lines.lineTo(toView.map(QPointF(b.right(), y)));
    }
    // Mid grey, faint: it shows on a white sheet and on a dark drawing alike.
    painter.strokePath(lines, pen(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.45f), 1, false));
}

// A gesture shows in one of two ways: as the markup it would become, drawn as a finished one is,
// or else as a plain outline through its draft points. The preview comes first, and the outline is
// left for gestures that have none on a visible page.
void MarkupPDFView::drawGesture(QPainter& painter) const {
    // The provider's bundle as it comes: the preview is not tied to this paint's modifiers.
    if (const std::optional<Markup> preview = m_session->draftPreviewMarkup(m_toolContextProvider());
        preview && !pageRect(preview->pageIndex).isEmpty()) {
        painter.save();
        // Combined with the transform already set, so the markup is drawn in page units and its
        // line widths grow with the zoom. The restore below brings back view units for what
        // follows.
        painter.setTransform(pageToView(preview->pageIndex), true);
        MarkupDrawing::draw(*preview, m_session->state().scale(preview->pageIndex), painter);
        painter.restore();
        return;
    }
    const std::optional<DocumentSession::DraftPoints> draft = m_session->draftPoints();
    if (!draft || pageRect(draft->page).isEmpty() || draft->points.size() < 2) {
        return;
    }
    const QTransform toView = pageToView(draft->page);
    QList<QPointF> points;
    for (const Vec2& p : draft->points) {
        points.append(toView.map(QPointF(p.x, p.y)));
    }
    const bool marquee = m_session->interaction().is<Interaction::Marquee>();
    // A closed draft is dashed and an open one solid.
    painter.strokePath(pathThrough(points, draft->closed), pen(blue(marquee ? 0.95 : 1), 1, draft->closed));
}

// A selected markup gets no hover outline, since drawSelection already draws one around it. The
// session gives just an id, so the markup is looked up at each paint, and nothing is drawn when
// the id finds none.
void MarkupPDFView::drawHover(QPainter& painter) const {
    const std::optional<QUuid> id = m_session->hoveredMarkupID();
    if (!id || m_session->selection().contains(*id)) {
        return;
    }
    const std::optional<Markup> markup = m_session->markup(*id);
    if (!markup || pageRect(markup->pageIndex).isEmpty()) {
        return;
    }
    const QTransform toView = pageToView(markup->pageIndex);
    QList<QPointF> points;
    for (const Vec2& p : hoverOutline(*markup)) {
        points.append(toView.map(QPointF(p.x, p.y)));
    }
    if (points.size() < 2) {
        return;
    }
    // Closing a stroke would add an edge from its end back to its start that the markup does not
    // have. A path carries its own flag; the remaining shapes are rings of corners and do close.
    bool closed = true;
    if (markup->geometry.is<MarkupGeometry::Stroke>() || markup->geometry.is<MarkupGeometry::Line>()) {
        closed = false;
    } else if (const auto* path = markup->geometry.as<MarkupGeometry::Path>()) {
        closed = path->closed;
    }
    painter.strokePath(pathThrough(points, closed), pen(blue(0.7), 2, false));
}

void MarkupPDFView::drawSelection(QPainter& painter) const {
    const QSet<QUuid> selection = m_session->selection();
    if (selection.isEmpty()) {
        return;
    }
    const QPen outline = pen(blue(), 1, true);
    const QPen border = pen(Qt::white, 1, false);
    for (const Markup& m : m_session->displayMarkups()) {
        if (!selection.contains(m.id) || pageRect(m.pageIndex).isEmpty()) {
            continue;
        }
        const QTransform toView = pageToView(m.pageIndex);
        // Two steps from the markup's own points to the screen: worldPoint to the page, then the
        // page to the view. Outline and handles both go through here, so they stay together.
        auto view = [&](const Vec2& p) {
            const Vec2 w = ostrel::MarkupHitTesting::worldPoint(p, m);
            return toView.map(QPointF(w.x, w.y));
        };
        QList<QPointF> points;
        for (const Vec2& c : m.bounds().corners()) {
            points.append(view(c));
        }
        painter.strokePath(pathThrough(points, true), outline);
        // Handles keep their size on screen. Along an edge sit three of them; a markup drawn too
        // small to leave room between them would vanish under its own handles, so it shows its
        // outline alone.
        const QRectF onScreen = QPolygonF(points).boundingRect();
        // The longer side decides, so a flat markup of 40 by 5 keeps its handles and one of 31 by
        // 31 does not. At the limit of 32 the three handles on an edge are centred at 0, 16 and
        // 32, which leaves gaps of 8.
        if (std::max(onScreen.width(), onScreen.height()) < 4 * kHandleSize) {
            continue;
        }
        // Locked markups show their handles too; they just do not answer to them.
        for (const auto& [handle, position] : ostrel::MarkupHitTesting::handles(m)) {
            const QPointF p = view(position);
            const QRectF square(p.x() - kHandleSize / 2, p.y() - kHandleSize / 2, kHandleSize, kHandleSize);
            painter.fillRect(square, blue());
            // The brush is still the empty one from paintOverPages, so drawRect adds the border
            // and leaves the blue fill alone.
            painter.setPen(border);
            painter.drawRect(square);
        }
    }
}

// The pointer's place is read during the paint, so the tag moves when the view is repainted and
// not by itself.
void MarkupPDFView::drawReadout(QPainter& painter) const {
    const QString text = m_session->liveReadout();
    if (text.isEmpty() || !window()) {
        return;
    }
    const QPointF p = viewport()->mapFromGlobal(QCursor::pos());
    QFont font = this->font();
    font.setPixelSize(kTagFontPixels);
    const QFontMetricsF metrics(font);
    // Measured after the pixel size is set, as the tag's size depends on it. A text 40 wide and 13
    // high makes a tag of 50 by 19; with the pointer at (100, 100) it spans 114 to 164 across and
    // 67 to 86 down.
    const QSizeF size(metrics.horizontalAdvance(text) + kTagPaddingWidth, metrics.height() + kTagPaddingHeight);
    // The tag's lower-left corner sits above and right of the pointer.
    const QRectF tag(QPointF(p.x() + kTagOffset, p.y() - kTagOffset - size.height()), size);
    QPainterPath background;
    background.addRoundedRect(tag, kTagRadius, kTagRadius);
    painter.fillPath(background, QColor::fromRgbF(1, 1, 1, 0.94f));
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, so the descent comes off as well as the inset. With the bottom
    // at 86 and a descent of 3 the baseline is at 80.
    painter.drawText(QPointF(tag.left() + kTagInsetX, tag.bottom() - kTagInsetY - metrics.descent()), text);
}

} // namespace kestrin
