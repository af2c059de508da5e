/*
 * Declares the review status of a markup together with its text conversions and the case list that
 * fromName searches.
 */
#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// Review status of a markup.
enum class MarkupStatus { none, accepted, rejected, completed, cancelled };

QString name(MarkupStatus value);

template <>
std::optional<MarkupStatus> fromName<MarkupStatus>(QStringView name);

template <>
constexpr auto allCases<MarkupStatus>() {
    // Kept by hand: a status added to the enum needs an entry and a larger size here.
    return std::array<MarkupStatus, 5>{MarkupStatus::none, MarkupStatus::accepted, MarkupStatus::rejected, MarkupStatus::completed, MarkupStatus::cancelled};
}

QString label(MarkupStatus value);

} // namespace ostrel
