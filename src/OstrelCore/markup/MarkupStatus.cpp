/*
 * Gives each review status an identifier and a capitalised label, and finds a status again by
 * comparing text with the identifiers of allCases.
 */
#include "markup/MarkupStatus.h"

namespace ostrel {

QString name(MarkupStatus value) {
    switch (value) {
    case MarkupStatus::none:
        return QStringLiteral("none");
    case MarkupStatus::accepted:
        return QStringLiteral("accepted");
    case MarkupStatus::rejected:
        return QStringLiteral("rejected");
    case MarkupStatus::completed:
        return QStringLiteral("completed");
    case MarkupStatus::cancelled:
        return QStringLiteral("cancelled");
    }
    // No declared status gets here; a value outside the enum yields a null string.
    return {};
}

template <>
std::optional<MarkupStatus> fromName<MarkupStatus>(QStringView text) {
    // Case matters: "accepted" is found, but its label "Accepted" is not.
    for (const MarkupStatus value : allCases<MarkupStatus>()) {
        if (text == name(value)) {
            return value;
        }
    }
    // Differs from a found MarkupStatus::none, which the text "none" gives, so callers can tell an
    // unknown status from an unset one.
    return std::nullopt;
}

QString label(MarkupStatus value) {
    switch (value) {
    case MarkupStatus::none:
        return QStringLiteral("None");
    case MarkupStatus::accepted:
        return QStringLiteral("Accepted");
    case MarkupStatus::rejected:
        return QStringLiteral("Rejected");
    case MarkupStatus::completed:
        return QStringLiteral("Completed");
    case MarkupStatus::cancelled:
        return QStringLiteral("Cancelled");
    }
    return {};
}

} // namespace ostrel
