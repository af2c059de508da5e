#include "support/NumberFormat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace ostrel {

std::string formatFixedStd(double value, int decimals) {
    if (decimals < 0) {
        decimals = 0;
    }
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // 1e308 with 17 decimals needs ~330 characters.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc{}) {
        return {};
    }
    return std::string(buffer.data(), result.ptr);
}

QString formatFixed(double value, int decimals) {
    return QString::fromStdString(formatFixedStd(value, decimals));
}

} // namespace ostrel
