#pragma once

#include "support/EnumNames.h"

#include <QString>

#include <array>

namespace ostrel {

// What a markup is; the order is that of lists and filter menus.
enum class MarkupKind { pen, highlight, textBox, callout, cloud, cumulus, rectangle, ellipse, line, arrow, polyline, polygon, length, polylength, area, count };

QString name(MarkupKind value);

template <>
std::optional<MarkupKind> fromName<MarkupKind>(QStringView name);

template <>
constexpr auto allCases<MarkupKind>() {
    return std::array<MarkupKind, 16>{MarkupKind::pen, MarkupKind::highlight, MarkupKind::textBox, MarkupKind::callout, MarkupKind::cloud, MarkupKind::cumulus, MarkupKind::rectangle, MarkupKind::ellipse, MarkupKind::line, MarkupKind::arrow, MarkupKind::polyline, MarkupKind::polygon, MarkupKind::length, MarkupKind::polylength, MarkupKind::area, MarkupKind::count};
}

// The kind's name in the interface; also the default subject of new markups.
QString displayName(MarkupKind kind);
QString defaultSubject(MarkupKind kind);
// The kinds that carry a measurement: length, polylength, area and count.
bool isMeasurement(MarkupKind kind);

} // namespace ostrel
