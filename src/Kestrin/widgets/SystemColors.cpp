/*
 * Turns a colour role into a concrete colour. The palette is read on every call, so a result that
 * is kept does not follow a later scheme change.
 */
#include "widgets/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace kestrin {

QColor withOpacity(QColor color, qreal opacity) {
    // Multiplies the alpha instead of replacing it: 0.5 at opacity 0.5 becomes 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor systemColor(SystemColor which) {
    const QPalette palette = QGuiApplication::palette();
    switch (which) {
    case SystemColor::windowBackground:
        return palette.color(QPalette::Window);
    case SystemColor::controlBackground:
    case SystemColor::textBackground:
        return palette.color(QPalette::Base);
    case SystemColor::label:
        return palette.color(QPalette::WindowText);
    case SystemColor::secondaryLabel:
        return withOpacity(palette.color(QPalette::WindowText), 0.5);
    case SystemColor::separator:
        return withOpacity(palette.color(QPalette::WindowText), 0.1);
    case SystemColor::controlAccent:
        return palette.color(QPalette::Highlight);
    case SystemColor::systemOrange:
        return QColor(0xFF, 0x95, 0x00);
    case SystemColor::systemBlue:
        return QColor(0x00, 0x7A, 0xFF);
    }
    // Reached only by a value outside the enumerators, which then reads as primary text.
    return palette.color(QPalette::WindowText);
}

} // namespace kestrin
