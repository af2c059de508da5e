/*
 * Wraps a white symbol of size 14 in a fixed 26 by 24 button and runs the caller's action on each
 * click. An empty action is allowed: the click then does nothing, where calling it would throw.
 */
#include "widgets/ChromeButton.h"

#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"

namespace kestrin {

ChromeButton::ChromeButton(const QString& symbol, const QString& help, std::function<void()> action,
                           QWidget* parent)
    : KestrinButtonStyle(false, KestrinButtonSurface::chrome, 4, parent), symbol_(symbol) {
    auto* icon = new SymbolView(symbol, 14, withOpacity(Qt::white, 0.92));
    icon->setFixedSize(26, 24);
    setLabel(icon);
    setFixedSize(26, 24);
    setToolTip(help);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

} // namespace kestrin
