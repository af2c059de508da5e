#pragma once

namespace ostrel::PanelMetrics {

// Column count of the thumbnail grid before its first layout.
inline constexpr int defaultThumbnailColumns = 3;

// The value limited to [lower, upper].
double clamp(double value, double lower, double upper);

// How many thumbnails of thumbWidth fit side by side; never less than 1.
int thumbnailColumns(double panelWidth, double thumbWidth, double gap);
// The width that fills the panel with the given number of columns; at least 1.
double thumbnailWidth(int columns, double panelWidth, double gap);
// At least 1.
double thumbnailHeight(double width, double aspect);

} // namespace ostrel::PanelMetrics
