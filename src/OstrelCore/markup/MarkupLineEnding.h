#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// The decoration at an end of a line.
enum class MarkupLineEnding { none, openArrow, closedArrow };

QString name(MarkupLineEnding value);

template <>
std::optional<MarkupLineEnding> fromName<MarkupLineEnding>(QStringView name);

template <>
constexpr auto allCases<MarkupLineEnding>() {
    return std::array<MarkupLineEnding, 3>{MarkupLineEnding::none, MarkupLineEnding::openArrow, MarkupLineEnding::closedArrow};
}

QString label(MarkupLineEnding value);

// The PDF line-ending name without its leading slash.
QString pdfName(MarkupLineEnding ending);
// Slashes at both ends are dropped; anything but OpenArrow or ClosedArrow is none.
MarkupLineEnding lineEndingFromPdfName(QStringView pdfName);

} // namespace ostrel
