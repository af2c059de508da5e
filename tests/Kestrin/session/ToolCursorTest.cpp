/*
 * Checks the mapping from tool pointer shapes to Qt cursor shapes, first for four shapes one by
 * one, then for the shape the text selection tool asks for.
 */
#include <gtest/gtest.h>

#include "session/ToolCursor.h"
#include "tools/EditorTool.h"

TEST(ToolCursor, MapsEveryPointerShapeToItsQtCursor) {
    using ostrel::ToolCursor;
    EXPECT_EQ(kestrin::cursorShape(ToolCursor::openHand), Qt::OpenHandCursor);
    EXPECT_EQ(kestrin::cursorShape(ToolCursor::arrow), Qt::ArrowCursor);
    EXPECT_EQ(kestrin::cursorShape(ToolCursor::iBeam), Qt::IBeamCursor);
    EXPECT_EQ(kestrin::cursorShape(ToolCursor::crosshair), Qt::CrossCursor);
    EXPECT_EQ(kestrin::cursorShape(ostrel::cursor(ostrel::EditorTool::selectText)), Qt::IBeamCursor);
}
