#pragma once

#include <QColor>

namespace kestrin {

// The system colours the chrome and the panels name, in one place. Most are read
// from the application palette when asked, so they follow the desktop's light or
// dark scheme; orange and blue are the fixed system hues.
enum class SystemColor {
    windowBackground,
    controlBackground,
    textBackground,
    label,          // primary text
    secondaryLabel, // dimmed text
    separator,
    controlAccent,
    systemOrange,
    systemBlue, // #007AFF, as the canvas overlays draw it
};

QColor systemColor(SystemColor which);

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

} // namespace kestrin
