#pragma once

#include "markup/Markup.h"
#include "measure/PageScale.h"

#include <atomic>
#include <optional>

class QPainter;

// The one renderer of markups: the page view, thumbnails, appearance streams
// and the live preview all draw through it, so they look alike.
namespace kestrin::MarkupDrawing {

// Draws `markup` in page coordinates. The painter's transform must map page
// points (y up) to the device; its state is restored before returning. Captions
// show the measurement text stored in the markup, so `scale` is not consulted.
// Solid strokes and fills into images are measured here rather than by Qt's rasteriser, and their
// pixel coverage is kept by points, width, transform and image size in a cache shared under a
// lock: safe on worker threads painting into their own QImage.
void draw(const ostrel::Markup& markup, const std::optional<ostrel::PageScale>& scale, QPainter& painter);
// As above, for work that may be called off: a long path looks at `cancelled` every few thousand
// points and the drawing stops there once it is true. False when it stopped: the image then
// holds part of the markup, and nothing made on the way is kept.
bool draw(const ostrel::Markup& markup, const std::optional<ostrel::PageScale>& scale, QPainter& painter,
          const std::atomic<bool>& cancelled);

// `box` grown right and up, its minimum corner kept, to whole points until a text box of that
// size shows `text` in the style's font with no line wrapped or cut; never smaller than `box`.
ostrel::Rect2 grownToFitText(const ostrel::Rect2& box, const QString& text, const ostrel::MarkupStyle& style);

} // namespace kestrin::MarkupDrawing
