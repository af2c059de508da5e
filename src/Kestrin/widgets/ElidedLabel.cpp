/*
 * Measures and paints one line of text with the widget's font: setText() asks the layout again
 * when the rounded width differs, and paintEvent() draws shownText(), which is elided anew for the
 * current width at every paint.
 */
#include "widgets/ElidedLabel.h"

#include "widgets/SystemColors.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace kestrin {

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent), m_color(systemColor(SystemColor::label)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    if (text == m_text) {
        return;
    }
    // Both widths are measured before m_text is replaced. Going from 12:41 to 12:42 in a
    // fixed-pitch font gives equal widths and so just a repaint.
    const bool widthChanges = textWidth(text) != textWidth(m_text);
    m_text = text;
    if (widthChanges) {
        updateGeometry();
    }
    update();
}

QString ElidedLabel::shownText() const {
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, width());
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    if (alignment != m_alignment) {
        m_alignment = alignment;
        update();
    }
}

void ElidedLabel::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

int ElidedLabel::textWidth(const QString& text) const {
    // Rounded up, so a label at its size hint never cuts its own text.
    return qCeil(QFontMetricsF(font()).horizontalAdvance(text));
}

QSize ElidedLabel::sizeHint() const {
    return {textWidth(m_text), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(m_color);
    painter.setFont(font());
    painter.drawText(rect(), int(m_alignment) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::changeEvent(QEvent* event) {
    // Both size hints depend on the font, so the layout has to ask for them again.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace kestrin
