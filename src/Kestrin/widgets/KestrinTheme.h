#pragma once

#include <QColor>

namespace kestrin::KestrinTheme {

// The five fixed colours of the document window's chrome. There are no light or
// dark variants; each is built once and shared.

// Background of the toolbar and the tab bar.
const QColor& chrome();
// Fill of a selected button; outline of the active tiled pane.
const QColor& accent();
// Background behind the pages: window root, start screen, document column.
const QColor& canvas();
// Background of the active document tab.
const QColor& tabActive();
// Background of an inactive tab: white at 5 %, so the chrome shows through.
const QColor& tabIdle();

// Puts the application on the Fusion style so that widgets look alike on every
// desktop and under Xvfb. Call once after the QApplication exists.
void applyApplicationStyle();

} // namespace kestrin::KestrinTheme
