/*
 * Paints and hit-tests a flat rounded button around one label widget supplied by the caller. Hover
 * is recorded from enter and leave events, pressed is read from QAbstractButton, and the fill is
 * worked out from them afresh at each paint, so a state change only has to schedule a repaint.
 * Drawing and clicking use the same path, which keeps the visible shape and the clickable shape in
 * step.
 */
#include "widgets/KestrinButtonStyle.h"

#include "widgets/KestrinTheme.h"
#include "widgets/SystemColors.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace kestrin {

KestrinButtonStyle::KestrinButtonStyle(bool selected, KestrinButtonSurface surface, qreal cornerRadius,
                                       QWidget* parent)
    : QAbstractButton(parent), selected_(selected), surface_(surface), cornerRadius_(cornerRadius) {
    // A click leaves keyboard focus where it is, for example in a text field being edited.
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void KestrinButtonStyle::setLabel(QWidget* label) {
    // Deleting the old label also takes it out of the layout, so the new one does not end up
    // beside it.
    delete label_;
    label_ = label;
    if (label_ != nullptr) {
        label_->setParent(this);
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout()->addWidget(label_);
    }
    // The size hints come from the label, so the surrounding layout has to ask for them again.
    updateGeometry();
}

void KestrinButtonStyle::setSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

QColor KestrinButtonStyle::fill(bool selected, bool pressed, bool hovering, KestrinButtonSurface surface) {
    const bool onPanel = surface == KestrinButtonSurface::panel;
    const QColor tint = onPanel ? systemColor(SystemColor::label) : QColor(Qt::white);
    if (selected) {
        return pressed ? withOpacity(KestrinTheme::accent(), 0.78) : KestrinTheme::accent();
    }
    if (pressed) {
        return withOpacity(tint, onPanel ? 0.14 : 0.18);
    }
    if (hovering) {
        return withOpacity(tint, onPanel ? 0.08 : 0.1);
    }
    // Alpha 0 is what paintEvent takes as nothing to draw.
    return Qt::transparent;
}

QColor KestrinButtonStyle::fill() const {
    return fill(selected_, isDown(), hovering_, surface_);
}

QPainterPath KestrinButtonStyle::hitShape() const {
    const QRectF bounds = rect();
    // Limited to half the shorter side: a 40 by 20 button with a radius of 16 is drawn with 10,
    // giving round ends.
    const qreal radius = std::min({cornerRadius_, bounds.width() / 2, bounds.height() / 2});
    QPainterPath path;
    path.addRoundedRect(bounds, radius, radius);
    return path;
}

QSize KestrinButtonStyle::sizeHint() const {
    // A label given a fixed or minimum size by the caller counts with that size even where its own
    // hint is smaller.
    return label_ != nullptr ? label_->sizeHint().expandedTo(label_->minimumSize()) : QSize(0, 0);
}

QSize KestrinButtonStyle::minimumSizeHint() const {
    return label_ != nullptr ? label_->minimumSizeHint() : QSize(0, 0);
}

void KestrinButtonStyle::paintEvent(QPaintEvent*) {
    const QColor color = fill();
    if (color.alpha() == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(hitShape(), color);
}

bool KestrinButtonStyle::hitButton(const QPoint& pos) const {
    // A mouse position names a pixel by its top-left corner; the added half tests the pixel's
    // centre, so the edges are treated alike on all sides.
    return hitShape().contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void KestrinButtonStyle::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void KestrinButtonStyle::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace kestrin
