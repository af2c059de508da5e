#pragma once

#include "tools/EditorTool.h"
#include "view/SidePanel.h"

#include <QString>
#include <QUrl>

#include <optional>

class QKeyEvent;
class QWidget;

// The shortcut scheme meeting Qt: key events become tools, the scheme's key texts
// are shown in Qt's own notation, and text entry keeps its letters.
namespace kestrin::ShortcutKeys {

// The tool a key press picks on the canvas. Ctrl or Meta held gives none: they
// stand for the scheme's Command and Control. The character comes from key(),
// not text(), which Alt turns into another letter; Alt is the scheme's Option.
std::optional<ostrel::EditorTool> tool(const QKeyEvent& event);

// Whether keys in the window go to text entry: its focus widget or an ancestor
// is a line edit, text edit, spin box or editable combo box, outside any menu.
bool isEditingText(const QWidget* window);

// A key text of the scheme ("⇧⌥L", "⌘→", "M / ⇧⌥L") in the platform's native
// notation ("Alt+Shift+L", "Ctrl+Right", "M / Alt+Shift+L"); ⌘ ⌥ ⌃ ⇧ are Ctrl,
// Alt, Meta and Shift. Single keys stay as written.
QString displayKeys(const QString& keys);

// The panel's tooltip with its keys in native notation: "Thumbnails (Ctrl+Alt+1)".
QString panelHelp(ostrel::SidePanel panel);

// The online shortcut reference, from the build setting KESTRIN_SHORTCUTS_URL;
// none while it is unset, and then nothing links to it.
std::optional<QUrl> documentationUrl();

} // namespace kestrin::ShortcutKeys
