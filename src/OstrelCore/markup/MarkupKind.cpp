/*
 * Converts markup kinds to two sets of strings, an identifier that can be parsed back and a spaced
 * title for the interface, and tells measuring kinds from the rest. Parsing has no table of its
 * own: fromName walks allCases and compares with name, so a kind has to appear in both to be read
 * back. The switches in name and displayName carry no default, which lets a compiler warn about a
 * kind they leave out.
 */
#include "markup/MarkupKind.h"

namespace ostrel {

// These spellings are the ones fromName accepts, so changing one makes text written with the old
// spelling unreadable.
QString name(MarkupKind value) {
    switch (value) {
    case MarkupKind::pen:
        return QStringLiteral("pen");
    case MarkupKind::highlight:
        return QStringLiteral("highlight");
    case MarkupKind::textBox:
        return QStringLiteral("textBox");
    case MarkupKind::callout:
        return QStringLiteral("callout");
    case MarkupKind::cloud:
        return QStringLiteral("cloud");
    case MarkupKind::cumulus:
        return QStringLiteral("cumulus");
    case MarkupKind::rectangle:
        return QStringLiteral("rectangle");
    case MarkupKind::ellipse:
        return QStringLiteral("ellipse");
    case MarkupKind::line:
        return QStringLiteral("line");
    case MarkupKind::arrow:
        return QStringLiteral("arrow");
    case MarkupKind::polyline:
        return QStringLiteral("polyline");
    case MarkupKind::polygon:
        return QStringLiteral("polygon");
    case MarkupKind::length:
        return QStringLiteral("length");
    case MarkupKind::polylength:
        return QStringLiteral("polylength");
    case MarkupKind::area:
        return QStringLiteral("area");
    case MarkupKind::count:
        return QStringLiteral("count");
    }
    // Reached only by a value outside the enum, for instance one cast from an integer.
    return {};
}

template <>
std::optional<MarkupKind> fromName<MarkupKind>(QStringView text) {
    // The comparison is exact and case-sensitive: "textBox" is found, while "TextBox" and the
    // title "Text Box" are not.
    for (const MarkupKind value : allCases<MarkupKind>()) {
        if (text == name(value)) {
            return value;
        }
    }
    // Empty text ends here too, since no kind has an empty name.
    return std::nullopt;
}

QString displayName(MarkupKind value) {
    switch (value) {
    case MarkupKind::pen:
        return QStringLiteral("Pen");
    case MarkupKind::highlight:
        return QStringLiteral("Highlight");
    case MarkupKind::textBox:
        return QStringLiteral("Text Box");
    case MarkupKind::callout:
        return QStringLiteral("Callout");
    case MarkupKind::cloud:
        return QStringLiteral("Cloud");
    case MarkupKind::cumulus:
        return QStringLiteral("Cumulus");
    case MarkupKind::rectangle:
        return QStringLiteral("Rectangle");
    case MarkupKind::ellipse:
        return QStringLiteral("Ellipse");
    case MarkupKind::line:
        return QStringLiteral("Line");
    case MarkupKind::arrow:
        return QStringLiteral("Arrow");
    case MarkupKind::polyline:
        return QStringLiteral("Polyline");
    case MarkupKind::polygon:
        return QStringLiteral("Polygon");
    case MarkupKind::length:
        return QStringLiteral("Length");
    case MarkupKind::polylength:
        return QStringLiteral("Polylength");
    case MarkupKind::area:
        return QStringLiteral("Area");
    case MarkupKind::count:
        return QStringLiteral("Count");
    }
    return {};
}

// Rewording a title in displayName therefore changes the default subject as well.
QString defaultSubject(MarkupKind kind) {
    return displayName(kind);
}

bool isMeasurement(MarkupKind kind) {
    switch (kind) {
    case MarkupKind::length:
    case MarkupKind::polylength:
    case MarkupKind::area:
    case MarkupKind::count:
        return true;
    // A kind added to the enum lands here and is no measurement until it is listed above; the
    // default keeps the usual missing-case warning quiet.
    default:
        return false;
    }
}

} // namespace ostrel
