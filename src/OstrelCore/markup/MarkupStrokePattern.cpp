/*
 * Gives each stroke pattern an identifier and a label, parses the identifier back through
 * allCases, and answers whether a pattern is the cloud one.
 */
#include "markup/MarkupStrokePattern.h"

namespace ostrel {

QString name(MarkupStrokePattern value) {
    switch (value) {
    case MarkupStrokePattern::solid:
        return QStringLiteral("solid");
    case MarkupStrokePattern::dashed:
        return QStringLiteral("dashed");
    case MarkupStrokePattern::dotted:
        return QStringLiteral("dotted");
    case MarkupStrokePattern::cloud:
        return QStringLiteral("cloud");
    }
    return {};
}

template <>
std::optional<MarkupStrokePattern> fromName<MarkupStrokePattern>(QStringView text) {
    // Linear search with a case-sensitive comparison: "dashed" is found, "Dashed" is not.
    for (const MarkupStrokePattern value : allCases<MarkupStrokePattern>()) {
        if (text == name(value)) {
            return value;
        }
    }
    // An unknown pattern is left to the caller; MarkupStyle::fromJson, for one, supplies solid
    // where it gets no value.
    return std::nullopt;
}

QString label(MarkupStrokePattern value) {
    switch (value) {
    case MarkupStrokePattern::solid:
        return QStringLiteral("Solid");
    case MarkupStrokePattern::dashed:
        return QStringLiteral("Dashed");
    case MarkupStrokePattern::dotted:
        return QStringLiteral("Dotted");
    case MarkupStrokePattern::cloud:
        return QStringLiteral("Cloud");
    }
    return {};
}

// The same test as MarkupStyle::usesCloudyBorder, which does not call this one; a second cloudy
// pattern would have to be added to both.
bool isCloudy(MarkupStrokePattern pattern) {
    return pattern == MarkupStrokePattern::cloud;
}

} // namespace ostrel
