#include "view/PanelMetrics.h"

#include <algorithm>
#include <limits>

namespace ostrel::PanelMetrics {

double clamp(double value, double lower, double upper) {
    if (value < lower) {
        return lower;
    }
    if (value > upper) {
        return upper;
    }
    return value;
}

int thumbnailColumns(double panelWidth, double thumbWidth, double gap) {
    if (panelWidth <= 0 || thumbWidth <= 0) {
        return 1;
    }
    const double quotient = (panelWidth + gap) / (thumbWidth + gap);
    // NaN, negatives and anything below one column give one column; a quotient
    // beyond the integer range must not be converted.
    if (!(quotient >= 1)) {
        return 1;
    }
    if (quotient >= double(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(quotient);
}

double thumbnailWidth(int columns, double panelWidth, double gap) {
    if (panelWidth <= 0) {
        return 1;
    }
    const int n = std::max(columns, 1);
    return std::max((panelWidth - gap * (n - 1)) / n, 1.0);
}

double thumbnailHeight(double width, double aspect) {
    return std::max(width * aspect, 1.0);
}

} // namespace ostrel::PanelMetrics
