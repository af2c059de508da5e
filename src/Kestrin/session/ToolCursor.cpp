/*
 * Translates tool pointer shapes into Qt cursors.
 */
#include "session/ToolCursor.h"

namespace kestrin {

Qt::CursorShape cursorShape(ostrel::ToolCursor cursor) {
    switch (cursor) {
    case ostrel::ToolCursor::openHand:
        return Qt::OpenHandCursor;
    case ostrel::ToolCursor::arrow:
        return Qt::ArrowCursor;
    case ostrel::ToolCursor::iBeam:
        return Qt::IBeamCursor;
    case ostrel::ToolCursor::crosshair:
        return Qt::CrossCursor;
    }
    // Covers a value outside the cases; with no default label, compilers can flag a missing
    // enumerator.
    return Qt::ArrowCursor;
}

} // namespace kestrin
