#pragma once

#include "markup/RGBA.h"

#include <array>

namespace ostrel::ColorSwatchPalette {

// The colour picker's grid, in display order; every swatch is opaque.
inline constexpr std::array<RGBA, 16> standard{{
    {0.08, 0.09, 0.10, 1},
    {1, 1, 1, 1},
    {0.55, 0.55, 0.55, 1},
    {0.75, 0.75, 0.75, 1},
    {0.86, 0.15, 0.15, 1},
    {0.92, 0.42, 0.09, 1},
    {1, 0.92, 0.2, 1},
    {0.95, 0.78, 0.12, 1},
    {0.13, 0.55, 0.28, 1},
    {0.2, 0.7, 0.55, 1},
    {0.13, 0.4, 0.85, 1},
    {0.35, 0.55, 0.95, 1},
    {0.45, 0.28, 0.75, 1},
    {0.85, 0.25, 0.55, 1},
    {0.55, 0.35, 0.2, 1},
    {0.1, 0.35, 0.55, 1},
}};

} // namespace ostrel::ColorSwatchPalette
