/*
 * Joins a label and its optional shortcut into tooltip text, leaving the key notation to
 * ShortcutKeys::displayKeys.
 */
#include "widgets/KestrinTooltip.h"

#include "session/ShortcutKeys.h"

namespace kestrin {

QString kestrinTooltip(const QString& label, const std::optional<QString>& shortcut) {
    if (!shortcut || shortcut->isEmpty()) {
        return label;
    }
    return label + QStringLiteral(" (") + ShortcutKeys::displayKeys(*shortcut) + QLatin1Char(')');
}

} // namespace kestrin
