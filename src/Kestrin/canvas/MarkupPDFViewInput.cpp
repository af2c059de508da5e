// Pointer, wheel, pinch and key input of the markup canvas, and the cursor it shows.

#include "canvas/MarkupPDFView.h"

#include "canvas/AppCursors.h"
#include "markup/MarkupHitTesting.h"
#include "session/DocumentSession.h"
#include "session/PointerTolerance.h"
#include "session/ShortcutKeys.h"
#include "session/ToolCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>

namespace kestrin {

using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::ToolContext;
using ostrel::Vec2;

namespace {

// Built once and shared, because mouseMoveEvent() compares the session's text with it on each move
// off the pages.
const QString& offPageCursorText() {
    static const QString text = QString::fromUtf8("X: —    Y: —");
    return text;
}

// Finds the page a gesture runs on without naming the gesture kinds: those with a page member
// yield it, the others yield nothing. The choice is made at compile time, so a new kind joins in
// simply by having such a member.
std::optional<int> pageOf(const Interaction& gesture) {
    return std::visit(
        [](const auto& g) -> std::optional<int> {
            if constexpr (requires { g.page; }) {
                return g.page;
            } else {
                return std::nullopt;
            }
        },
        gesture.value);
}

// For these two tools the cursor depends on what lies under the pointer; the others keep one
// cursor over the whole canvas.
bool isPointerOrSelect(EditorTool tool) {
    return tool == EditorTool::pointer || tool == EditorTool::select;
}

QCursor toolCursor(EditorTool tool) {
    return QCursor(cursorShape(ostrel::cursor(tool)));
}

} // namespace

// ---- tool context, page hits ----

ToolContext MarkupPDFView::contextFor(Qt::KeyboardModifiers modifiers) const {
    // The provider is asked anew each time, so a changed tool or style counts from the next event
    // on. Shift and scale are overwritten, since only the event and this view know them.
    ToolContext context = m_toolContextProvider();
    context.shift = modifiers.testFlag(Qt::ShiftModifier);
    context.scaleFactor = scaleFactor();
    return context;
}

// Turns a viewport point into a page and a point in that page's space. Without a document or a
// page at that point there is no hit.
std::optional<MarkupPDFView::PageHit> MarkupPDFView::pageHit(const QPointF& viewPoint) const {
    if (!document()) {
        return std::nullopt;
    }
    const int page = pageAt(viewPoint, true);
    if (page < 0) {
        return std::nullopt;
    }
    const QPointF p = convertToPage(viewPoint, page);
    return PageHit{page, Vec2{p.x(), p.y()}};
}

// The running gesture's page wins over the page under the pointer. A drag begun on page 2 still
// reports page 2 above page 3, with a point outside page 2's bounds. The ordinary hit is used when
// there is no gesture, when it has no page, or when its page is gone from the document or has an
// empty rectangle.
std::optional<MarkupPDFView::PageHit> MarkupPDFView::gestureHit(const QPointF& viewPoint) const {
    if (m_session && document()) {
        if (const std::optional<int> page = pageOf(m_session->interaction());
            page && *page >= 0 && *page < pageCount() && !pageRect(*page).isEmpty()) {
            const QPointF p = convertToPage(viewPoint, *page);
            return PageHit{*page, Vec2{p.x(), p.y()}};
        }
    }
    return pageHit(viewPoint);
}

// Decides whether a press with the pointer tool acts on a markup or pans. Handles and rotation
// ring are tested first because they can lie where topmostShown() finds no markup. They count only
// for a single selected markup that is unlocked and on the hit page.
bool MarkupPDFView::hitsInteractiveMarkup(const PageHit& hit, const ToolContext& context) const {
    if (!m_session) {
        return false;
    }
    const double t = PointerTolerance::pick(context.scaleFactor);
    const QSet<QUuid> selection = m_session->selection();
    if (selection.size() == 1) {
        const std::optional<Markup> m = m_session->markup(*selection.begin());
        if (m && m->pageIndex == hit.page && !m->isLocked &&
            (ostrel::MarkupHitTesting::hitHandle(*m, hit.point, t) ||
             ostrel::MarkupHitTesting::hitsRotationRing(*m, hit.point, t))) {
            return true;
        }
    }
    return m_session->topmostShown(hit.page, hit.point, t).has_value();
}

// An anchor alone is not enough: the tool may have changed since the press, or the press may have
// started an interaction in the session. In both cases the drag is no longer a pan.
bool MarkupPDFView::isActivelyPanning(const ToolContext& context) const {
    if (!m_panAnchor) {
        return false;
    }
    return context.tool == EditorTool::hand ||
           (context.tool == EditorTool::pointer && (!m_session || m_session->interaction().isNone()));
}

// ---- cursors ----

QCursor MarkupPDFView::resolveCursor(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers) const {
    // The checks run from the strongest claim down: a pan in progress, the hand tool, tools with
    // one fixed cursor, and last what lies under the pointer. The tests on the selected markup
    // must match those of hitsInteractiveMarkup(), or the cursor would promise something a press
    // does not do.
    const ToolContext context = contextFor(modifiers);
    if (isActivelyPanning(context)) {
        return QCursor(Qt::ClosedHandCursor);
    }
    if (context.tool == EditorTool::hand) {
        return QCursor(Qt::OpenHandCursor);
    }
    if (!isPointerOrSelect(context.tool)) {
        return toolCursor(context.tool);
    }
    const std::optional<PageHit> hit = pageHit(viewPoint);
    if (!m_session || !hit) {
        return toolCursor(context.tool);
    }
    const double t = PointerTolerance::pick(context.scaleFactor);
    const QSet<QUuid> selection = m_session->selection();
    if (selection.size() == 1) {
        const std::optional<Markup> m = m_session->markup(*selection.begin());
        if (m && m->pageIndex == hit->page && !m->isLocked) {
            // A handle is tested before the rotation ring, so where both are within tolerance the
            // resize cursor wins.
            if (const auto handle = ostrel::MarkupHitTesting::hitHandle(*m, hit->point, t)) {
                return AppCursors::resize(*handle);
            }
            if (ostrel::MarkupHitTesting::hitsRotationRing(*m, hit->point, t)) {
                return AppCursors::rotate();
            }
        }
    }
    if (m_session->topmostShown(hit->page, hit->point, t)) {
        return QCursor(Qt::ArrowCursor);
    }
    return toolCursor(context.tool);
}

void MarkupPDFView::setCanvasCursor(const QCursor& cursor) {
    viewport()->setCursor(cursor);
}

void MarkupPDFView::cursorUpdate() {
    // An enter event is handled here without its position, so pointer and modifiers are read from
    // the application's current state.
    setCanvasCursor(resolveCursor(viewport()->mapFromGlobal(QCursor::pos()), QGuiApplication::keyboardModifiers()));
}

void MarkupPDFView::resetCursorRects() {
    const EditorTool tool = m_toolContextProvider().tool;
    // Pointer and select are left alone: their cursor needs a position, and the next move or enter
    // event resolves it.
    if (!isPointerOrSelect(tool)) {
        setCanvasCursor(toolCursor(tool));
    }
}

// ---- pointer ----

void MarkupPDFView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        PdfView::mousePressEvent(event);
        return;
    }
    // A negative interval would turn into a huge unsigned number and make every later press
    // continue the count, hence the floor of 0.
    const quint64 interval = quint64(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
    // Qt turns only the second click into a double click: the third and later are counted here.
    const bool continues = m_clickCount >= 2 && event->timestamp() - m_lastPressTime <= interval;
    // Three quick clicks arrive as press, double click, press and count 1, 2, 3. A press after a
    // longer pause, or after a single click, starts again at 1.
    m_clickCount = continues ? m_clickCount + 1 : 1;
    m_lastPressTime = event->timestamp();
    press(event, m_clickCount);
}

void MarkupPDFView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        PdfView::mouseDoubleClickEvent(event);
        return;
    }
    // Set outright, not added to, so the next press within the interval finds a count of 2 and
    // becomes the third click.
    m_clickCount = 2;
    m_lastPressTime = event->timestamp();
    press(event, 2);
}

void MarkupPDFView::press(QMouseEvent* event, int clickCount) {
    // Taking focus first lets a side panel's text field commit before the press acts.
    setFocus(Qt::MouseFocusReason);
    // Read after the focus change, so a value that a field commits on losing focus can already be
    // part of the context.
    const ToolContext context = contextFor(event->modifiers());
    const QPointF at = event->position();
    // Selected text stays only while the text tool is in use; a press with another tool drops it.
    if (context.tool != EditorTool::selectText) {
        clearTextSelection();
    }
    auto down = [&](const PageHit& hit) {
        if (m_session) {
            m_session->pointerDown(hit.page, hit.point, clickCount, context);
        }
    };
    switch (context.tool) {
    case EditorTool::pointer:
        // The hit stays in scope in the else branch, where it tells a press on an empty part of a
        // page from one beside the pages.
        if (const std::optional<PageHit> hit = pageHit(at); hit && hitsInteractiveMarkup(*hit, context)) {
            down(*hit);
            // Resolved after the press has reached the session, because the press may have changed
            // the selection and with it the handles under the pointer.
            setCanvasCursor(resolveCursor(at, event->modifiers()));
            showPropertiesIfSelected();
        } else {
            // Empty space: the session hears of the press (it clears the selection) and the view pans.
            if (hit) {
                down(*hit);
            }
            startPan(event->globalPosition().toPoint());
        }
        break;
    case EditorTool::hand:
        startPan(event->globalPosition().toPoint());
        break;
    case EditorTool::selectText:
        PdfView::mousePressEvent(event);
        break;
    case EditorTool::select:
        // Unlike the pointer tool, a press beside the pages does nothing here and starts no pan.
        if (const std::optional<PageHit> hit = pageHit(at)) {
            down(*hit);
            showPropertiesIfSelected();
        }
        break;
    default:
        if (const std::optional<PageHit> hit = pageHit(at)) {
            down(*hit);
        }
        break;
    }
}

void MarkupPDFView::showPropertiesIfSelected() {
    // Looks at the selection as the press left it, so it has to be called after pointerDown().
    if (m_session && !m_session->selection().isEmpty()) {
        m_onShowProperties();
    }
}

void MarkupPDFView::startPan(const QPoint& globalPosition) {
    // Kept in global coordinates, which do not shift when the pages scroll beneath the pointer.
    m_panAnchor = globalPosition;
    setCanvasCursor(QCursor(Qt::ClosedHandCursor));
}

void MarkupPDFView::pan(const QPoint& by) {
    // The page follows the pointer one to one.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - by.x());
    // Dragging down by 10 lowers the bar's value by 10, which moves the page down by as much. At
    // the ends the scroll bar limits the value itself.
    verticalScrollBar()->setValue(verticalScrollBar()->value() - by.y());
}

void MarkupPDFView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (!event->buttons().testFlag(Qt::LeftButton)) {
        if (event->buttons() != Qt::NoButton) {
            return;  // a right or middle drag is not ours
        }
        // A gesture made of several clicks, such as a poly, goes on with no button held, so moves
        // are placed on the gesture's page as drags are.
        const std::optional<PageHit> hit = gestureHit(at);
        if (!hit) {
            // The text is set only when it differs, so moving through a gap between pages does not
            // notify the session again and again.
            if (m_session && m_session->cursorText() != offPageCursorText()) {
                m_session->setCursorText(offPageCursorText());
            }
            return;
        }
        if (m_session) {
            m_session->updateCursor(hit->page, hit->point);
            m_session->pointerMoved(hit->page, hit->point, contextFor(event->modifiers()));
        }
        setCanvasCursor(resolveCursor(at, event->modifiers()));
        return;
    }
    const ToolContext context = contextFor(event->modifiers());
    if (context.tool == EditorTool::selectText) {
        PdfView::mouseMoveEvent(event);
        return;
    }
    // Same condition as isActivelyPanning(). When the press started an interaction in the session,
    // the drag goes there even though an anchor was set.
    if (m_panAnchor && (context.tool == EditorTool::hand ||
                        (context.tool == EditorTool::pointer && (!m_session || m_session->interaction().isNone())))) {
        const QPoint location = event->globalPosition().toPoint();
        pan(location - *m_panAnchor);
        // The anchor moves along, so each event pans only by its own step: positions 100, 110 and
        // 125 pan by 10 and then 15. With a fixed anchor the second step would be 25.
        m_panAnchor = location;
        setCanvasCursor(QCursor(Qt::ClosedHandCursor));
        return;
    }
    const std::optional<PageHit> hit = gestureHit(at);
    if (!hit || !m_session) {
        return;
    }
    // The drag goes first, then the readout for the same page and point.
    m_session->pointerDragged(hit->page, hit->point, context);
    m_session->updateCursor(hit->page, hit->point);
}

void MarkupPDFView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        PdfView::mouseReleaseEvent(event);
        return;
    }
    const ToolContext context = contextFor(event->modifiers());
    const QPointF at = event->position();
    // Cleared whatever the tool, so a tool changed mid-pan never keeps the closed hand.
    const bool wasPanning = std::exchange(m_panAnchor, std::nullopt).has_value();
    auto up = [&] {
        // The page is looked up before pointerUp(), while the session still holds the gesture;
        // afterwards the point could land on whichever page is under the pointer.
        const std::optional<PageHit> hit = gestureHit(at);
        if (hit && m_session) {
            m_session->pointerUp(hit->page, hit->point, context);
        }
    };
    switch (context.tool) {
    case EditorTool::hand:
        setCanvasCursor(QCursor(Qt::OpenHandCursor));
        break;
    case EditorTool::selectText:
        PdfView::mouseReleaseEvent(event);
        break;
    case EditorTool::pointer:
        // A finished pan is not reported to the session as a release. If an interaction is
        // running, the release must reach the session to end it, anchor or not.
        if (wasPanning && (!m_session || m_session->interaction().isNone())) {
            setCanvasCursor(QCursor(Qt::OpenHandCursor));
            break;
        }
        up();
        setCanvasCursor(resolveCursor(at, event->modifiers()));
        break;
    default:
        up();
        break;
    }
}

// ---- zoom ----

void MarkupPDFView::wheelEvent(QWheelEvent* event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        PdfView::wheelEvent(event);
        return;
    }
    // A horizontal wheel (no vertical movement) zooms out too.
    const double factor = event->angleDelta().y() > 0 ? kWheelZoomIn : kWheelZoomOut;
    setAutoScales(false);
    // With the canvas's usual limits, a notch up from 7.9 would give 8.53 and is held at 8.
    setScaleFactor(std::clamp(scaleFactor() * factor, minScaleFactor(), maxScaleFactor()));
    event->accept();
}

bool MarkupPDFView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() != Qt::ZoomNativeGesture) {
            break;
        }
        setAutoScales(false);
        // The gesture's value is a relative change: 0.1 at scale 2 gives 2.2. Each event builds on
        // the scale the one before it left.
        setScaleFactor(std::clamp((1 + gesture->value()) * scaleFactor(), minScaleFactor(), maxScaleFactor()));
        event->accept();
        return true;
    }
    case QEvent::Enter:
        // Without this the cursor would stay as it was until the first move. The event still goes
        // on to the base class.
        cursorUpdate();
        break;
    default:
        break;
    }
    return PdfView::viewportEvent(event);
}

// ---- keys ----

void MarkupPDFView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Keys meant for a text field, and combinations with Ctrl or Meta, must not delete markups or
    // switch tools here, so they leave before the key tests.
    if (ShortcutKeys::isEditingText(window()) || (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        PdfView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_session) {
            m_session->finishPoly(contextFor(modifiers));
        }
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (m_session) {
            m_session->deleteSelection();
        }
        return;
    case Qt::Key_Escape:
        if (m_session) {
            // The session hears of Escape with the context of the tool still active; only then
            // does the tool change to the pointer.
            m_session->escape(contextFor(modifiers));
        }
        m_onToolChange(EditorTool::pointer);
        return;
    default:
        break;
    }
    const bool shiftOrAlt = modifiers & (Qt::ShiftModifier | Qt::AltModifier);
    // Tested before the tool shortcuts, so during a cloud or cumulus poly the key closes the shape
    // and never reaches the shortcut lookup. With another poly tool it falls through to that
    // lookup.
    if (event->key() == Qt::Key_C && !shiftOrAlt && m_session &&
        m_session->interaction().is<Interaction::Poly>()) {
        const ToolContext context = contextFor(modifiers);
        if (m_session->toolRequest() == EditorTool::cloud || context.tool == EditorTool::cloud ||
            context.tool == EditorTool::cumulus) {
            m_session->finishPoly(context);
            return;
        }
    }
    if (const std::optional<EditorTool> tool = ShortcutKeys::tool(*event)) {
        // Switching the tool by key also drops a gesture in progress, so a half-made shape is not
        // continued with the new tool.
        m_onToolChange(*tool);
        if (m_session) {
            m_session->cancelInteraction();
        }
        return;
    }
    // "+" takes Shift on most layouts, so Shift does not keep it from zooming.
    const bool plus = event->key() == Qt::Key_Plus && !(modifiers & Qt::AltModifier);
    // Other combinations with Shift or Alt are left to the base class, so the keys below act only
    // when pressed alone, plus excepted.
    if (shiftOrAlt && !plus) {
        PdfView::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    if (event->key() == Qt::Key_Equal || plus) {
        if (m_session) {
            // Zoom keys do not touch the view directly: the request goes through the session, and
            // the host applies it in its next update.
            m_session->request(ostrel::ViewCommand::ZoomIn{});
        }
    } else if (event->key() == Qt::Key_Minus || text == QString(QChar(0x2212))) {
        if (m_session) {
            m_session->request(ostrel::ViewCommand::ZoomOut{});
        }
    } else {
        PdfView::keyPressEvent(event);
    }
}

} // namespace kestrin
