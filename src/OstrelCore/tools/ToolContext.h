#pragma once

#include "markup/MarkupStyle.h"
#include "tools/EditorTool.h"

#include <QString>

#include <optional>

namespace ostrel {

// What every pointer operation of a session is told about the event: the tool and
// the style and author of what it makes, the modifier and zoom of this event, and
// the snapping and tool-keeping choices. Built afresh for every mouse event.
struct ToolContext {
    EditorTool tool = EditorTool::pointer;
    MarkupStyle style;
    QString author;
    // Replaces the kind's default subject of new markups; none keeps the default.
    std::optional<QString> subject;
    // Shift held during this event.
    bool shift = false;
    // View points per page point at this event.
    double scaleFactor = 1.0;
    bool snapGrid = false;
    bool snapContent = false;
    bool snapMarkup = false;
    // Keep the tool after a commit; otherwise the session asks for the pointer.
    bool reuse = false;
};

} // namespace ostrel
