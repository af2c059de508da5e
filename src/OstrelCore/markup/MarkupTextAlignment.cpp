/*
 * Converts the three alignments to fixed lower-case names and back, and to capitalised labels.
 * fromName compares the text with name for each value of allCases, so both directions share one
 * set of spellings. The match is exact: "left" is found, while "Left", which is the label, gives
 * nullopt.
 */
#include "markup/MarkupTextAlignment.h"

namespace ostrel {

QString name(MarkupTextAlignment value) {
    switch (value) {
    case MarkupTextAlignment::left:
        return QStringLiteral("left");
    case MarkupTextAlignment::center:
        return QStringLiteral("center");
    case MarkupTextAlignment::right:
        return QStringLiteral("right");
    }
    return {};
}

template <>
std::optional<MarkupTextAlignment> fromName<MarkupTextAlignment>(QStringView text) {
    for (const MarkupTextAlignment value : allCases<MarkupTextAlignment>()) {
        if (text == name(value)) {
            return value;
        }
    }
    return std::nullopt;
}

QString label(MarkupTextAlignment value) {
    switch (value) {
    case MarkupTextAlignment::left:
        return QStringLiteral("Left");
    case MarkupTextAlignment::center:
        return QStringLiteral("Center");
    case MarkupTextAlignment::right:
        return QStringLiteral("Right");
    }
    return {};
}

} // namespace ostrel
