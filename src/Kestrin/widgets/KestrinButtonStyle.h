#pragma once

#include "widgets/KestrinButtonSurface.h"

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>

namespace kestrin {

// The one button look of every chrome and panel button: a rounded fill behind
// the label, chosen from selected, pressed, hovered and the surface, and nothing
// else. The label is the caller's widget, sized and padded by the caller; the
// style never dims or recolours it, and ignores whether the button is enabled
// for its fill. The whole rounded rectangle takes clicks and hover, transparent
// parts of the label included; the corners outside the radius do not.
class KestrinButtonStyle : public QAbstractButton {
    Q_OBJECT
  public:
    KestrinButtonStyle(bool selected, KestrinButtonSurface surface, qreal cornerRadius,
                       QWidget* parent = nullptr);

    // The label fills the button and never takes the mouse itself. The button
    // owns it; a previous label is deleted.
    void setLabel(QWidget* label);
    QWidget* label() const { return label_; }

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    KestrinButtonSurface surface() const { return surface_; }
    qreal cornerRadius() const { return cornerRadius_; }
    bool isHovering() const { return hovering_; }

    // The fill for the current state.
    QColor fill() const;
    // The fill rule: selected wins over pressed, pressed over hovering.
    static QColor fill(bool selected, bool pressed, bool hovering, KestrinButtonSurface surface);

    // The rounded rectangle that is drawn and hit-tested, in widget coordinates.
    QPainterPath hitShape() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QWidget* label_ = nullptr;
    bool selected_;
    KestrinButtonSurface surface_;
    qreal cornerRadius_;
    bool hovering_ = false;
};

} // namespace kestrin
