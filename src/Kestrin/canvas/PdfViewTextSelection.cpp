// The page view's own text selection: drag to select, Copy to copy.

#include "canvas/PdfView.h"

#include "pdf/PdfPage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kestrin {

// The drag flag and cached layout are dropped before the early return, so they go even when no
// page is held; the repaint is spent only when one was.
void PdfView::clearTextSelection() {
    m_selectingText = false;
    m_textLayout.reset();
    if (m_textPage < 0) {
        return;
    }
    m_textPage = -1;
    m_selectedText = {};
    viewport()->update();
}

void PdfView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Clearing first also drops the cached layout; otherwise a drag begun on another page would be
    // measured against the earlier page's characters.
    clearTextSelection();
    const int page = pageAt(event->position(), true);
    if (page < 0) {
        return;
    }
    m_textPage = page;
    // Kept in page space, so the start stays on the same spot of the page if the view scrolls or
    // rescales during the drag.
    m_textAnchor = convertToPage(event->position(), page);
    m_selectingText = true;
}

void PdfView::mouseMoveEvent(QMouseEvent* event) {
    if (m_selectingText && event->buttons().testFlag(Qt::LeftButton)) {
        selectTextTo(event->position());
        return;
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void PdfView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_selectingText) {
        selectTextTo(event->position());
        m_selectingText = false;
        if (m_selectedText.isEmpty()) {
            clearTextSelection();  // a click: nothing stays selected
        }
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void PdfView::selectTextTo(const QPointF& viewPoint) {
    if (!m_document || m_textPage < 0) {
        return;
    }
    // The selection stays on the page it began on, wherever the pointer goes. Its text is read
    // once per drag, not at every step.
    if (!m_textLayout) {
        const std::optional<PdfPage> page = m_document->page(m_textPage);
        // A page that cannot be had gives an empty layout, which still fills the cache, so later
        // steps of the drag do not ask for it again.
        m_textLayout = page ? page->textLayout() : PdfTextLayout();
    }
    PdfTextRange range = m_textLayout->between(m_textAnchor, convertToPage(viewPoint, m_textPage));
    // Both are compared because the same word can stand in two places: equal text with other
    // rectangles is still a new selection to paint.
    if (range.text == m_selectedText.text && range.lineRects == m_selectedText.lineRects) {
        return;
    }
    m_selectedText = std::move(range);
    viewport()->update();
}

bool PdfView::event(QEvent* event) {
    // A menu's Copy must not take the key while text is selected here.
    if (event->type() == QEvent::ShortcutOverride && !m_selectedText.isEmpty() &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // Accepting the override makes Qt deliver the keys as an ordinary key press instead of
        // firing the shortcut, and keyPressEvent then does the copying.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void PdfView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy) && !m_selectedText.isEmpty()) {
        QGuiApplication::clipboard()->setText(m_selectedText.text);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void PdfView::paintTextSelection(QPainter& painter) const {
    if (m_textPage < 0 || m_selectedText.isEmpty()) {
        return;
    }
    const QTransform toView = pageToView(m_textPage);
    QColor highlight = palette().color(QPalette::Highlight);
    highlight.setAlphaF(0.35f);
    painter.save();
    for (const QRectF& r : m_selectedText.lineRects) {
        // The rectangles are in page space with y up; mapRect returns an upright rectangle
        // whichever way the transform flips or quarter-turns the page.
        painter.fillRect(toView.mapRect(r), highlight);
    }
    painter.restore();
}

} // namespace kestrin
