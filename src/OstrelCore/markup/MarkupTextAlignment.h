#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// Horizontal alignment of the text of text boxes, callouts and cumulus markups.
enum class MarkupTextAlignment { left, center, right };

QString name(MarkupTextAlignment value);

template <>
std::optional<MarkupTextAlignment> fromName<MarkupTextAlignment>(QStringView name);

template <>
constexpr auto allCases<MarkupTextAlignment>() {
    return std::array<MarkupTextAlignment, 3>{MarkupTextAlignment::left, MarkupTextAlignment::center, MarkupTextAlignment::right};
}

QString label(MarkupTextAlignment value);

} // namespace ostrel
