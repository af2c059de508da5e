/*
 * Builds one valid markup per kind so that tests can share the same inputs and expected values.
 * sampleMarkup puts a markup together from the id, date, geometry and measurement helpers, which
 * all take the kind, and sampleMarkupsOfEveryKind runs it over allCases. The geometry and
 * measurement helpers depend on each other by value: a change to a measured shape needs the
 * matching change in sampleMeasurement.
 */
#pragma once

// Sample markups of every kind for tests: fixed ids, whole-second UTC dates (so
// they survive the JSON date form), the kind's standard style and a small shape.

#include "markup/Markup.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

namespace ostrel::samples {

inline QDateTime sampleDate(int day, int hour = 10, int minute = 20, int second = 30) {
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second), Qt::UTC);
}

// Distinct per kind and stable between runs.
inline QUuid sampleId(MarkupKind kind) {
    // The kind's number is padded with zeros to four decimal digits, which completes the last
    // group of twelve: a kind with value 3 ends in 0003. Decimal digits are also valid hex digits,
    // so the text always parses as a UUID.
    return QUuid(QStringLiteral("6A1C0E52-3B7D-4F0A-9C21-5E8B7D40%1").arg(int(kind), 4, 10, QLatin1Char('0')));
}

inline MarkupGeometry sampleGeometry(MarkupKind kind) {
    using G = MarkupGeometry;
    // There is no default case, so a compiler with switch warnings can point out a kind that lacks
    // a shape.
    switch (kind) {
    case MarkupKind::pen:
        return G::Stroke{{{10, 10}, {20, 25}, {35, 22}, {50, 40}}};
    case MarkupKind::highlight:
        return G::Quads{{{72, 700, 200, 12}, {72, 686, 150, 12}}};
    case MarkupKind::textBox:
        return G::Text{{100, 500, 160, 64}, QStringLiteral("Verify dimension on site"), std::nullopt};
    case MarkupKind::callout:
        return G::Text{{100, 100, 160, 64}, QStringLiteral("See detail 4/A-501"), Vec2{20, 20}};
    case MarkupKind::cloud:
        return G::Cloud{{200, 300, 120, 80}};
    case MarkupKind::cumulus:
        return G::Cumulus{{{300, 300}, {400, 300}, {400, 380}, {300, 380}}, {420, 400, 140, 40}, QStringLiteral("Rev 2")};
    case MarkupKind::rectangle:
        return G::Rectangle{{0, 0, 100, 50}};
    case MarkupKind::ellipse:
        return G::Ellipse{{50, 60, 80, 40}};
    case MarkupKind::line:
        return G::Line{{0, 0}, {100, 0}};
    case MarkupKind::arrow:
        return G::Line{{10, 10}, {110, 60}};
    case MarkupKind::polyline:
        return G::Path{{{0, 0}, {50, 0}, {50, 50}}, false};
    case MarkupKind::polygon:
        return G::Path{{{0, 0}, {60, 0}, {30, 40}}, true};
    case MarkupKind::length:
        return G::Line{{0, 0}, {100, 0}};
    case MarkupKind::polylength:
        return G::Path{{{0, 0}, {30, 0}, {30, 40}}, false};
    case MarkupKind::area:
        return G::Path{{{0, 0}, {10, 0}, {10, 20}, {0, 20}}, true};
    case MarkupKind::count:
        return G::Count{{50, 50}, 3};
    }
    // Reached only by a value that is none of the kinds above.
    return {};
}

// The values of the sample shapes without a page scale.
inline std::optional<MeasurementValue> sampleMeasurement(MarkupKind kind) {
    // The quantities follow from sampleGeometry: the length runs from x 0 to 100, the polylength
    // is 30 + 40 = 70, the area is 10 x 20 = 200 and the count is its 3. Without a scale the page
    // and world quantities are equal and there is no unit; the count alone is marked calibrated.
    switch (kind) {
    case MarkupKind::length:
        return MeasurementValue{MeasurementKind::length, 100, 100, std::nullopt, false, QStringLiteral("100.00 pt")};
    case MarkupKind::polylength:
        return MeasurementValue{MeasurementKind::length, 70, 70, std::nullopt, false, QStringLiteral("70.00 pt")};
    case MarkupKind::area:
        return MeasurementValue{MeasurementKind::area, 200, 200, std::nullopt, false,
                                QString::fromUtf8("200.0 pt\u00b2")};
    case MarkupKind::count:
        return MeasurementValue{MeasurementKind::count, 3, 3, std::nullopt, true, QStringLiteral("3")};
    default:
        return std::nullopt;
    }
}

inline Markup sampleMarkup(MarkupKind kind, int pageIndex = 0) {
    Markup m;
    m.id = sampleId(kind);
    m.kind = kind;
    m.pageIndex = pageIndex;
    m.author = QStringLiteral("Ana Reviewer");
    m.createdAt = sampleDate(5);
    m.modifiedAt = sampleDate(6, 11, 0, 0);
    m.subject = defaultSubject(kind);
    m.style = MarkupStyle::standard(kind);
    m.geometry = sampleGeometry(kind);
    m.measurement = sampleMeasurement(kind);
    return m;
}

inline QList<Markup> sampleMarkupsOfEveryKind() {
    QList<Markup> all;
    // The list keeps the order of allCases, and tests pick entries by position, so reordering the
    // kinds changes which sample they alter.
    for (MarkupKind kind : allCases<MarkupKind>()) {
        all.append(sampleMarkup(kind));
    }
    return all;
}

} // namespace ostrel::samples
