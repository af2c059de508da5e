/*
 * Translates line endings into an identifier, a label and a PDF name, and reads the first and the
 * last of these back. The two readers differ on unknown text: fromName reports it with nullopt,
 * while lineEndingFromPdfName settles for none.
 */
#include "markup/MarkupLineEnding.h"

namespace ostrel {

QString name(MarkupLineEnding value) {
    switch (value) {
    case MarkupLineEnding::none:
        return QStringLiteral("none");
    case MarkupLineEnding::openArrow:
        return QStringLiteral("openArrow");
    case MarkupLineEnding::closedArrow:
        return QStringLiteral("closedArrow");
    }
    return {};
}

template <>
std::optional<MarkupLineEnding> fromName<MarkupLineEnding>(QStringView text) {
    // Tries the cases in turn, so an ending missing from allCases would never be found, even if
    // name can write it.
    for (const MarkupLineEnding value : allCases<MarkupLineEnding>()) {
        if (text == name(value)) {
            return value;
        }
    }
    return std::nullopt;
}

QString label(MarkupLineEnding value) {
    switch (value) {
    case MarkupLineEnding::none:
        return QStringLiteral("None");
    case MarkupLineEnding::openArrow:
        return QStringLiteral("Open Arrow");
    case MarkupLineEnding::closedArrow:
        return QStringLiteral("Closed Arrow");
    }
    return {};
}

QString pdfName(MarkupLineEnding ending) {
    switch (ending) {
    case MarkupLineEnding::none:
        return QStringLiteral("None");
    case MarkupLineEnding::openArrow:
        return QStringLiteral("OpenArrow");
    case MarkupLineEnding::closedArrow:
        return QStringLiteral("ClosedArrow");
    }
    return {};
}

MarkupLineEnding lineEndingFromPdfName(QStringView text) {
    // Only the view shrinks; the caller's characters stay as they are. "/OpenArrow/" becomes
    // "OpenArrow", and "//" becomes empty, which stops both loops.
    while (text.startsWith(u'/')) {
        text = text.mid(1);
    }
    while (text.endsWith(u'/')) {
        text.chop(1);
    }
    if (text == u"OpenArrow") {
        return MarkupLineEnding::openArrow;
    }
    if (text == u"ClosedArrow") {
        return MarkupLineEnding::closedArrow;
    }
    // The PDF name None has no test of its own and arrives here, so callers cannot tell it from an
    // unsupported ending.
    return MarkupLineEnding::none;
}

} // namespace ostrel
