/*
 * Converts sort keys to fixed names and back. Parsing searches the names produced by name, so both
 * directions share one table and cannot drift apart.
 */
#include "list/MarkupSortKey.h"

namespace ostrel {

QString name(MarkupSortKey value) {
    switch (value) {
    case MarkupSortKey::type:
        return QStringLiteral("type");
    case MarkupSortKey::page:
        return QStringLiteral("page");
    case MarkupSortKey::author:
        return QStringLiteral("author");
    case MarkupSortKey::date:
        return QStringLiteral("date");
    case MarkupSortKey::subject:
        return QStringLiteral("subject");
    case MarkupSortKey::comments:
        return QStringLiteral("comments");
    case MarkupSortKey::status:
        return QStringLiteral("status");
    case MarkupSortKey::measurement:
        return QStringLiteral("measurement");
    }
    // Reached only by a value outside the enumerators, which gets a null string.
    return {};
}

template <>
std::optional<MarkupSortKey> fromName<MarkupSortKey>(QStringView text) {
    // Only keys listed in allCases can be parsed. The comparison is exact, so "page" is found but
    // "Page" gives nullopt.
    for (const MarkupSortKey value : allCases<MarkupSortKey>()) {
        if (text == name(value)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
