/*
 * Answers questions about an editor tool from one constant table, indexed by the tool's enum
 * value. The accessors go through a shared lookup that picks the row and then read one column of
 * it. Where a cell may be empty, the accessor either falls back to another source or returns
 * absent: a title falls back to the display name of the markup kind, and an instruction is then
 * built from that title. The two reverse lookups, from a name to a tool and from a kind to a
 * symbol, scan the tools in case order and stop at the first match.
 */
#include "tools/EditorTool.h"

#include <cstddef>

namespace ostrel {

namespace {

// One row per tool in case order; null texts and absent kinds mean "none".
struct ToolRow {
    // The key that fromName matches, so two rows with the same text would leave the later tool
    // unreachable by name.
    const char* name;
    // Needed where the title must differ from the kind's display name, as with several tools that
    // make one kind: typewriter, note and stamp all make a text box.
    const char* ownTitle;
    std::optional<MarkupKind> kind;
    const char* key;
    ToolCursor cursor;
    const char* symbol;
    // Null gives the generic "Drag to place" hint, so a tool that works by clicking needs its own
    // text here.
    const char* ownInstruction;
};

constexpr std::nullopt_t noKind = std::nullopt;
// Shared by the rows of tools that collect one point per click, so a change of wording reaches
// them all.
constexpr const char* pointsInstruction = "Click to add points. Return or Escape finishes.";

using C = ToolCursor;
using K = MarkupKind;

// Rows are found by position, not by their name text. A tool added in the middle of the enum needs
// its row at the same place here and its entry at the same place in allCases; otherwise the tools
// after it take on their neighbour's title, key, cursor and kind.
const ToolRow toolRows[] = {
    {"pointer", "Pointer", noKind, "V", C::openHand, "arrow.up.left.and.arrow.down.right",
     "Drag empty space to pan. Click markups to select and move."},
    {"select", "Select", noKind, nullptr, C::arrow, "cursorarrow", "Drag to marquee-select markups."},
    {"hand", "Pan", noKind, nullptr, C::openHand, "hand.raised", "Drag to pan."},
    {"zoom", "Zoom", noKind, "Z", C::crosshair, "plus.magnifyingglass", "Click to zoom in. Shift-click to zoom out."},
    {"zoomRectangle", "Zoom Rectangle", noKind, nullptr, C::crosshair, "rectangle.dashed",
     "Drag a rectangle to zoom to it."},
    {"selectText", "Select Text", noKind, nullptr, C::iBeam, "text.cursor", "Drag to select text."},
    {"lasso", "Lasso", noKind, nullptr, C::arrow, "lasso", "Drag around markups to select them."},
    {"pen", nullptr, K::pen, "P", C::crosshair, "pencil.tip", nullptr},
    {"eraser", "Eraser", noKind, nullptr, C::crosshair, "eraser", "Click a markup to delete it."},
    {"highlight", nullptr, K::highlight, "H", C::crosshair, "highlighter", nullptr},
    {"typewriter", "Typewriter", K::textBox, "W", C::crosshair, "textformat", "Drag to place typewriter text."},
    {"note", "Note", K::textBox, "N", C::crosshair, "note.text", "Click to place a note."},
    {"textBox", nullptr, K::textBox, "T", C::crosshair, "character.textbox", nullptr},
    {"callout", nullptr, K::callout, "Q", C::crosshair, "text.bubble", nullptr},
    {"cloud", nullptr, K::cloud, "C", C::crosshair, "cloud",
     "Drag a rectangle, or click vertices for a polygon cloud. Enter or C closes."},
    {"cumulus", "Cumulus", K::cumulus, "K", C::crosshair, "cloud.fill",
     "Drag or click a cloud, then click to place the callout text box."},
    {"rectangle", nullptr, K::rectangle, "R", C::crosshair, "rectangle", nullptr},
    {"ellipse", nullptr, K::ellipse, "E", C::crosshair, "circle", nullptr},
    {"line", nullptr, K::line, "L", C::crosshair, "line.diagonal", nullptr},
    {"arrow", nullptr, K::arrow, "A", C::crosshair, "arrow.up.right", nullptr},
    {"dimension", "Dimension", K::length, nullptr, C::crosshair, "arrow.left.and.right", nullptr},
    {"polyline", nullptr, K::polyline, nullptr, C::crosshair, "point.topleft.down.to.point.bottomright.curvepath",
     pointsInstruction},
    {"polygon", nullptr, K::polygon, nullptr, C::crosshair, "pentagon", pointsInstruction},
    {"stamp", "Stamp", K::textBox, "S", C::crosshair, "seal", "Click to place a stamp."},
    {"image", "Image", noKind, "I", C::crosshair, "photo", "Image markup is not available in this build."},
    {"snapshot", "Snapshot", noKind, "G", C::crosshair, "camera.viewfinder",
     "Drag a region to copy it to the clipboard."},
    {"calibrate", "Calibrate", noKind, nullptr, C::crosshair, "scope", "Drag a known distance, then enter its length."},
    {"length", nullptr, K::length, "M", C::crosshair, "ruler", nullptr},
    {"polylength", nullptr, K::polylength, nullptr, C::crosshair, "point.3.connected.trianglepath.dotted",
     pointsInstruction},
    {"perimeter", "Perimeter", K::polylength, nullptr, C::crosshair, "square.dashed",
     "Click to trace a perimeter. Return closes it."},
    {"area", nullptr, K::area, nullptr, C::crosshair, "square.on.square.dashed", pointsInstruction},
    {"volume", "Volume", K::area, nullptr, C::crosshair, "cube", "Drag an area, then enter a depth."},
    {"diameter", "Diameter", K::length, nullptr, C::crosshair, "circle.dashed", nullptr},
    {"radius", "Radius", K::length, nullptr, C::crosshair, "smallcircle.filled.circle", nullptr},
    {"angle", "Angle", K::polyline, nullptr, C::crosshair, "angle", "Click three points to measure an angle."},
    {"count", nullptr, K::count, nullptr, C::crosshair, "number.circle", nullptr},
    {"cutout", "Cutout", noKind, nullptr, C::crosshair, "scissors", "Cutout is not available in this build."},
    {"tidefill", "Tidefill", noKind, "J", C::crosshair, "drop.fill", "Tidefill is not available in this build."},
};

// Catches a missing or surplus row at compile time, but compares only the counts: two swapped rows
// still build.
static_assert(std::size(toolRows) == allCases<EditorTool>().size());

// The enumerators have no explicit values, so they count from 0 and serve as indexes: pointer
// reads row 0, zoomRectangle row 4. The index is not checked, so the tool must be a declared case.
const ToolRow& row(EditorTool tool) {
    return toolRows[static_cast<std::size_t>(tool)];
}

} // namespace

QString name(EditorTool value) {
    return QString::fromLatin1(row(value).name);
}

template <>
std::optional<EditorTool> fromName<EditorTool>(QStringView text) {
    // The comparison is exact and case-sensitive: "zoomRectangle" is found, "zoomrectangle" gives
    // absent.
    for (const EditorTool value : allCases<EditorTool>()) {
        if (text == QLatin1String(row(value).name)) {
            return value;
        }
    }
    return std::nullopt;
}

QString title(EditorTool tool) {
    const ToolRow& r = row(tool);
    if (r.ownTitle) {
        return QString::fromLatin1(r.ownTitle);
    }
    // The pen row has no title of its own, so it shows the display name of MarkupKind::pen. The
    // case name is the last resort, for a row with neither title nor kind.
    if (r.kind) {
        return displayName(*r.kind);
    }
    return name(tool);
}

QString instruction(EditorTool tool) {
    const ToolRow& r = row(tool);
    if (r.ownInstruction) {
        return QString::fromLatin1(r.ownInstruction);
    }
    // Goes through title() so that its fallbacks apply here too: radius has no instruction and
    // gives "Drag to place Radius."
    return QStringLiteral("Drag to place ") + title(tool) + QLatin1Char('.');
}

QString symbol(EditorTool tool) {
    return QString::fromLatin1(row(tool).symbol);
}

std::optional<QString> shortcut(EditorTool tool) {
    const char* key = row(tool).key;
    // Absent rather than an empty string, so callers can tell that the tool has no key.
    if (!key) {
        return std::nullopt;
    }
    return QString::fromLatin1(key);
}

ToolCursor cursor(EditorTool tool) {
    return row(tool).cursor;
}

std::optional<MarkupKind> markupKind(EditorTool tool) {
    return row(tool).kind;
}

QString symbolName(MarkupKind kind) {
    for (const EditorTool tool : allCases<EditorTool>()) {
        // A tool without a kind compares unequal to any kind, so it is passed over. Where several
        // tools share a kind, row order decides: a text box gets "textformat" from typewriter,
        // which stands before textBox, and a length gets "arrow.left.and.right" from dimension,
        // not "ruler". Reordering the tools can therefore change the symbol shown for a kind.
        if (markupKind(tool) == kind) {
            return symbol(tool);
        }
    }
    return QStringLiteral("scribble");
}

} // namespace ostrel
