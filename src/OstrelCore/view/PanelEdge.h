#pragma once

namespace ostrel {

// The window edges that dock side panels; the workspace keeps one panel per edge.
enum class PanelEdge { left, right, bottom };

} // namespace ostrel
