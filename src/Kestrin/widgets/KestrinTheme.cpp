/*
 * Supplies the chrome's fixed colours and sets the application's widget style. Each colour is a
 * function-local static, built on its first call and returned by reference, so repeated calls
 * during painting build nothing.
 */
#include "widgets/KestrinTheme.h"

#include <QApplication>
#include <QStyleFactory>

namespace kestrin::KestrinTheme {

const QColor& chrome() {
    static const QColor color = QColor::fromRgbF(0.145f, 0.176f, 0.227f, 1.0f);
    return color;
}

const QColor& accent() {
    static const QColor color = QColor::fromRgbF(0.2f, 0.47f, 0.9f, 1.0f);
    return color;
}

const QColor& canvas() {
    static const QColor color = QColor::fromRgbF(0.42f, 0.45f, 0.49f, 1.0f);
    return color;
}

const QColor& tabActive() {
    static const QColor color = QColor::fromRgbF(0.23f, 0.27f, 0.34f, 1.0f);
    return color;
}

const QColor& tabIdle() {
    static const QColor color = QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.05f);
    return color;
}

void applyApplicationStyle() {
    // create returns null for a style it cannot supply, and the current style then stays.
    // QApplication takes ownership of the new one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
}

} // namespace kestrin::KestrinTheme
