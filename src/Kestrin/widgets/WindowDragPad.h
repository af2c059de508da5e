#pragma once

#include <QWidget>

namespace kestrin {

// Free stretches of the toolbar and the tab bar, where the user drags the window
// (the window has no title bar of its own). A left press asks the window system
// to move the window and is consumed, so it reaches no control beneath; without
// a native window the press does nothing. Holds no state and draws nothing.
class WindowDragPad : public QWidget {
    Q_OBJECT
  public:
    explicit WindowDragPad(QWidget* parent = nullptr);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace kestrin
