/*
 * Accepts a press of any button, so none passes on to the parent widget, but starts a system move
 * for the left one only.
 */
#include "widgets/WindowDragPad.h"

#include <QMouseEvent>
#include <QWindow>

namespace kestrin {

WindowDragPad::WindowDragPad(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void WindowDragPad::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    QWindow* handle = window()->windowHandle();
    if (handle != nullptr) {
        handle->startSystemMove();
    }
}

} // namespace kestrin
