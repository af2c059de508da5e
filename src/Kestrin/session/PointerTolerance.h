#pragma once

#include <algorithm>

// How near, in page points, the pointer must come to something to touch it at a zoom: 8 view
// points, with zooms below 0.05 counting as 0.05 (so never more than 160 page points; a zoom
// that is not a number counts as 0.05 too).
namespace kestrin::PointerTolerance {

inline double pick(double scaleFactor) {
    return 8 / std::max(0.05, scaleFactor);
}
// Snapping to the page's edges and centre lines.
inline double content(double scaleFactor) {
    return 2 * pick(scaleFactor);
}
// Snapping to markup handles: never below 8 page points.
inline double markup(double scaleFactor) {
    return std::max(8.0, 2.2 * pick(scaleFactor));
}

} // namespace kestrin::PointerTolerance
