#pragma once

#include "tools/ToolCursor.h"

#include <Qt>

namespace kestrin {

// The canvas cursor for a tool's pointer shape.
Qt::CursorShape cursorShape(ostrel::ToolCursor cursor);

} // namespace kestrin
