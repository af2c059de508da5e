#pragma once

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrin {

// An 8-pixel transparent strip laid over the edge of a panel area, which drags that edge. It
// shows the resize cursor of its axis and carries its tooltip and accessible name. A drag
// begins once the pointer has moved 1 pixel from the press; every move then reports the
// translation from the press (not from the last move), and the release ends the drag once.
// Placing the strip over its edge and raising it above its neighbours is the owner's job.
class EdgeResizeHandle : public QWidget {
    Q_OBJECT
  public:
    enum class Axis {
        sideways, // a tall strip between a side panel and the document column
        upDown,   // a wide strip on the top edge of the navigation bar
    };

    EdgeResizeHandle(Axis axis, const QString& help, std::function<void(QPoint)> onChanged,
                     std::function<void()> onEnded, QWidget* parent = nullptr);

    Axis axis() const { return m_axis; }
    bool isDragging() const { return m_dragging; }

    static constexpr int thickness = 8;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A handle hidden in mid-drag (its edge collapsed) ends the drag there.
    void hideEvent(QHideEvent* event) override;

  private:
    void finish();

    Axis m_axis;
    std::function<void(QPoint)> m_onChanged;
    std::function<void()> m_onEnded;
    std::optional<QPoint> m_press; // global position of the press, while the button is down
    bool m_dragging = false;
};

} // namespace kestrin
