#include "support/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace ostrel {

namespace {

// printf's spelling of the values to_chars would write as "nan" or "inf" anyway, kept in one place.
std::optional<std::string> nonFinite(double value) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    return std::nullopt;
}

} // namespace

std::string formatFixedStd(double value, int decimals) {
    if (decimals < 0) {
        decimals = 0;
    }
    if (auto text = nonFinite(value)) {
        return *text;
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

QString formatGeneral(double value, int precision) {
    if (auto text = nonFinite(value)) {
        return QString::fromStdString(*text);
    }
    // Like printf, a precision of 0 means 1; beyond 17 digits every double is exact anyway.
    precision = std::clamp(precision, 1, 40);
    std::array<char, 80> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, precision);
    if (result.ec != std::errc{}) {
        return {};
    }
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace ostrel
