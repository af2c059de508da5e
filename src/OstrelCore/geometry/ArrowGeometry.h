#pragma once

#include "geometry/Vec2.h"

#include <array>

namespace ostrel::ArrowGeometry {

// The arrowhead at `to` for a shaft coming from `from`: first wing, tip, second wing.
// The wings lie max(length, 1) from the tip, turned by +/- angleDegrees off the reversed shaft.
// A shaft without direction gives three copies of the tip.
std::array<Vec2, 3> head(const Vec2& from, const Vec2& to, double length, double angleDegrees);

} // namespace ostrel::ArrowGeometry
