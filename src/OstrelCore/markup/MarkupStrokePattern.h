/*
 * Declares the stroke patterns with their text conversions, the case list behind fromName, and the
 * test for the cloud pattern.
 */
#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// How outlines are stroked.
enum class MarkupStrokePattern { solid, dashed, dotted, cloud };

QString name(MarkupStrokePattern value);

template <>
std::optional<MarkupStrokePattern> fromName<MarkupStrokePattern>(QStringView name);

template <>
constexpr auto allCases<MarkupStrokePattern>() {
    // A pattern left out here still has a name but cannot be parsed back from it.
    return std::array<MarkupStrokePattern, 4>{MarkupStrokePattern::solid, MarkupStrokePattern::dashed, MarkupStrokePattern::dotted, MarkupStrokePattern::cloud};
}

QString label(MarkupStrokePattern value);
bool isCloudy(MarkupStrokePattern pattern);

} // namespace ostrel
