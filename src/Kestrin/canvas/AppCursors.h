#pragma once

#include "markup/Handle.h"

#include <QCursor>

// The cursors the canvas draws itself: the rotate cursor over a selected markup's rotation ring
// and the diagonal resize cursors over its corner handles. The platform has none of these; the
// others come from Qt's own shapes.
namespace kestrin::AppCursors {

// 18 × 18, an arc with an arrow head, hot spot in the middle. Made once and shared.
const QCursor& rotate();
// 16 × 16, one diagonal line: "\" when `backslash`, else "/". Hot spot in the middle.
QCursor diagonal(bool backslash);
// The cursor over an edit handle: diagonals at the corners, up-down and left-right at the sides,
// the crosshair at points (vertices, line ends).
QCursor resize(ostrel::Handle handle);

} // namespace kestrin::AppCursors
