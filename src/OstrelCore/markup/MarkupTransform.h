#pragma once

#include "markup/Handle.h"
#include "markup/Markup.h"
#include "measure/PageScale.h"
#include "geometry/Vec2.h"

#include <optional>

// Moved and resized copies of markups for the move and resize gestures. Only the
// geometry and the measurement change: each result is remeasured against the page
// scale; modifiedAt, the rotation and the style are copied unchanged.
namespace ostrel::MarkupTransform {

// Every point moved by the offset. An offset of exactly (0, 0), or one that is
// not finite, returns the markup as it is, not remeasured.
Markup translated(const Markup& markup, const Vec2& offset, const std::optional<PageScale>& scale);

// The geometry resized so that the handle follows the target, a point in the
// markup's unrotated frame. Box extents never drop below 1 point (the handle
// stops taking effect); dragging across the opposite edge mirrors the box. A
// target that is not finite returns the markup as it is.
Markup resized(const Markup& markup, Handle handle, const Vec2& target, const std::optional<PageScale>& scale);

} // namespace ostrel::MarkupTransform
