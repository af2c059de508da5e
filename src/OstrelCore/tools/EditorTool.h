#pragma once

#include "markup/MarkupKind.h"
#include "support/EnumNames.h"
#include "tools/ToolCursor.h"

#include <QString>

#include <array>
#include <optional>

namespace ostrel {

// The tools of the editor. The order matters: lists of tools and the search for
// the first tool that makes a kind walk the cases in this order. Identified by
// its case name and never stored.
enum class EditorTool {
    pointer, select, hand, zoom, zoomRectangle, selectText, lasso, pen, eraser, highlight,
    typewriter, note, textBox, callout, cloud, cumulus, rectangle, ellipse, line, arrow,
    dimension, polyline, polygon, stamp, image, snapshot, calibrate, length, polylength, perimeter,
    area, volume, diameter, radius, angle, count, cutout, tidefill
};

QString name(EditorTool value);

template <>
std::optional<EditorTool> fromName<EditorTool>(QStringView name);

template <>
constexpr auto allCases<EditorTool>() {
    using enum EditorTool;
    return std::array<EditorTool, 38>{
        pointer, select, hand, zoom, zoomRectangle, selectText, lasso, pen, eraser, highlight,
        typewriter, note, textBox, callout, cloud, cumulus, rectangle, ellipse, line, arrow,
        dimension, polyline, polygon, stamp, image, snapshot, calibrate, length, polylength, perimeter,
        area, volume, diameter, radius, angle, count, cutout, tidefill};
}

// The tool's own title, else the display name of the kind it makes.
QString title(EditorTool tool);
// The status-bar hint: the tool's own text, else "Drag to place <title>.".
QString instruction(EditorTool tool);
// The name of the symbol on the tool's button.
QString symbol(EditorTool tool);
// The single key shown where the shortcut table has no label of its own.
std::optional<QString> shortcut(EditorTool tool);
ToolCursor cursor(EditorTool tool);
// What the tool makes; none for tools that navigate, select, erase, copy or are
// not available in this build.
std::optional<MarkupKind> markupKind(EditorTool tool);

// The symbol of the first tool that makes the kind; "scribble" when none does.
QString symbolName(MarkupKind kind);

} // namespace ostrel
