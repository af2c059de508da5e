#pragma once

namespace ostrel {

// The pointer shape over the canvas while a tool is current; the application maps
// each case to its toolkit's cursor.
enum class ToolCursor { openHand, arrow, iBeam, crosshair };

} // namespace ostrel
