#pragma once

#include <QFont>

namespace kestrin {

// The text styles of every canvas, chrome and panel view. Sizes are pixel sizes:
// one point of the original layout is one logical pixel here, so fonts and
// frames scale together.
enum class TextStyle {
    body,        // 13
    callout,     // 12
    subheadline, // 11
    caption,     // 10
    caption2,    // 10
    headline,    // 13 bold
    title2,      // 17
};

QFont textFont(TextStyle style);

// The application font at `pixelSize` and `weight` (the "system font of size N").
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The fixed-pitch system font at `pixelSize`, for digits that must not jitter.
QFont monospacedFont(int pixelSize);

} // namespace kestrin
