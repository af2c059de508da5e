#pragma once

// Documents leave some work to a background thread of the PDF layer: recorders opened ahead of
// need, pages recorded whole after a render.
namespace kestrin::PdfBackgroundWork {

// Blocks until that work has ended, so that a caller checking for leaks after each document
// (a fuzz target) sees none of it still under way.
void waitUntilIdle();

} // namespace kestrin::PdfBackgroundWork
