#pragma once

#include <QString>

#include <optional>

namespace kestrin {

// The one tooltip rule of the chrome and the panels: the label, then the
// shortcut in parentheses when one is given and not empty, else the label
// alone. Shortcuts come as the scheme's key texts ("⌘N", "⌘⌥\", "V") and are
// shown in the platform's own notation ("Ctrl+N"), never with key signs.
QString kestrinTooltip(const QString& label, const std::optional<QString>& shortcut = std::nullopt);

} // namespace kestrin
