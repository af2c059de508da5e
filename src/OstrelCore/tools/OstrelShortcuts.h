#pragma once

#include "tools/EditorTool.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The "Ostrel 21" shortcut scheme in one place: the reference list the shortcut
// sheet shows, each tool's key label, and the single keys that pick tools on the
// canvas. The list is documentation only: the keys that act are those of
// `tool()` here and of the menus, which do not always agree with it.
namespace ostrel::OstrelShortcuts {

struct Entry {
    // "Markup", "Measure", "Selection", "View", "Window", "Edit" or "File".
    QString category;
    QString name;
    // Written with the key signs ⇧ ⌥ ⌘ as the scheme documents them.
    QString keys;
    // The tool the row describes; none for commands.
    std::optional<EditorTool> tool;

    // Keeps rows apart in lists: category|name|keys.
    QString id() const;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The 70 rows: markup, measure, selection, view, window, edit and file shortcuts.
const QList<Entry>& referenceEntries();

// The key label shown for a tool in tooltips; none for the tools without a key.
std::optional<QString> label(EditorTool tool);

// The tool a single key picks. The text is lower-cased and must then be one
// character; Option alone counts as no modifier.
std::optional<EditorTool> tool(QStringView characters, bool shift, bool option);

} // namespace ostrel::OstrelShortcuts
