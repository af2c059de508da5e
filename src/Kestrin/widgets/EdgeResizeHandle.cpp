/*
 * Turns a left-button drag into translations for the owner: the press stores a starting point,
 * moves report the distance from it, and finish() ends the drag on release or hide.
 */
#include "widgets/EdgeResizeHandle.h"

#include <QMouseEvent>

namespace kestrin {

EdgeResizeHandle::EdgeResizeHandle(Axis axis, const QString& help, std::function<void(QPoint)> onChanged,
                                   std::function<void()> onEnded, QWidget* parent)
    : QWidget(parent), m_axis(axis), m_onChanged(std::move(onChanged)), m_onEnded(std::move(onEnded)) {
    setToolTip(help);
    setAccessibleName(help);
    setCursor(axis == Axis::sideways ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    if (axis == Axis::sideways) {
        setFixedWidth(thickness);
    } else {
        setFixedHeight(thickness);
    }
}

void EdgeResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Global coordinates stay steady while the strip itself moves along with the edge it drags.
    m_press = event->globalPosition().toPoint();
    m_dragging = false;
    event->accept();
}

void EdgeResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!m_press) {
        return;
    }
    const QPoint translation = event->globalPosition().toPoint() - *m_press;
    // The threshold applies until the drag starts. After that a return to the press point reports
    // (0, 0), so the owner can restore its starting size.
    if (!m_dragging && std::max(std::abs(translation.x()), std::abs(translation.y())) < 1) {
        return;
    }
    m_dragging = true;
    if (m_onChanged) {
        m_onChanged(translation);
    }
}

void EdgeResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        finish();
    }
}

void EdgeResizeHandle::hideEvent(QHideEvent* event) {
    finish();
    QWidget::hideEvent(event);
}

void EdgeResizeHandle::finish() {
    // State is cleared before the callback, so a callback that hides the handle re-enters finish()
    // without ending the drag twice.
    const bool dragged = m_dragging;
    m_press.reset();
    m_dragging = false;
    if (dragged && m_onEnded) {
        m_onEnded();
    }
}

} // namespace kestrin
