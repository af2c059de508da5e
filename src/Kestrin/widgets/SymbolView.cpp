/*
 * Paints one tinted icon turned about the widget's centre. The setters schedule a repaint only
 * when their value differs, and paintEvent then draws from the stored symbol, colour and angle.
 */
#include "widgets/SymbolView.h"

#include "widgets/SymbolIcons.h"

#include <QPainter>

namespace kestrin {

SymbolView::SymbolView(const QString& symbol, int iconSize, const QColor& color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), iconSize_(iconSize), color_(color) {}

void SymbolView::setSymbol(const QString& symbol) {
    if (symbol_ != symbol) {
        symbol_ = symbol;
        update();
    }
}

void SymbolView::setColor(const QColor& color) {
    if (color_ != color) {
        color_ = color;
        update();
    }
}

void SymbolView::setRotation(qreal degrees) {
    if (rotation_ != degrees) {
        rotation_ = degrees;
        update();
    }
}

QSize SymbolView::sizeHint() const {
    return {iconSize_, iconSize_};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap icon = SymbolIcons::pixmap(symbol_, iconSize_, color_, devicePixelRatioF());
    // With the origin at the centre before the turn, the icon spins in place: a size of 14 is
    // drawn from (-7, -7).
    painter.translate(QRectF(rect()).center());
    painter.rotate(rotation_);
    painter.drawPixmap(QPointF(-iconSize_ / 2.0, -iconSize_ / 2.0), icon);
}

} // namespace kestrin
