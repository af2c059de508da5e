#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// The columns the markups list sorts by; the order is that of its sort menu.
enum class MarkupSortKey { type, page, author, date, subject, comments, status, measurement };

QString name(MarkupSortKey value);

template <>
std::optional<MarkupSortKey> fromName<MarkupSortKey>(QStringView name);

template <>
constexpr auto allCases<MarkupSortKey>() {
    return std::array<MarkupSortKey, 8>{MarkupSortKey::type,    MarkupSortKey::page,     MarkupSortKey::author,
                                        MarkupSortKey::date,    MarkupSortKey::subject,  MarkupSortKey::comments,
                                        MarkupSortKey::status,  MarkupSortKey::measurement};
}

} // namespace ostrel
