/*
 * Builds fonts by taking the application font, or the system's fixed-pitch font, and replacing its
 * size with a pixel size. textFont maps each style to a size and leaves the building to
 * systemFont.
 */
#include "widgets/TextStyles.h"

#include <QApplication>
#include <QFontDatabase>

namespace kestrin {

QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont textFont(TextStyle style) {
    switch (style) {
    case TextStyle::body:
        return systemFont(13);
    case TextStyle::callout:
        return systemFont(12);
    case TextStyle::subheadline:
        return systemFont(11);
    case TextStyle::caption:
    case TextStyle::caption2:
        return systemFont(10);
    case TextStyle::headline:
        return systemFont(13, QFont::Bold);
    case TextStyle::title2:
        return systemFont(17);
    }
    // Only a value outside the enumerators gets here; it is given the body size.
    return systemFont(13);
}

QFont monospacedFont(int pixelSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace kestrin
