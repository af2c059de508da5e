/*
 * Supplies a fixed set of markups for tests and a picture of them. sheetCells() goes through the
 * markup kinds, gives each sample the geometry and measurement set here, and pairs it with a
 * rectangle on the page. The markups themselves stay in cell coordinates, so whoever uses a cell
 * has to move its markup by the cell's origin. renderSheet() does that with the painter.
 */
#pragma once

// One markup of every kind on one letter-size page, each in its own cell of a
// 4 x 4 grid, with the kind's name above it: a sheet to look at and to compare.

#include "annotations/MarkupDrawing.h"

#include "markup/MarkupSamples.h"

#include "annotations/FontResolver.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QRectF>

namespace kestrin::testing {

// The markup is not yet placed: its coordinates count from the lower left corner of `cell`.
struct SheetCell {
    ostrel::Markup markup;
    QRectF cell; // page points, y up
};

inline constexpr double sheetWidth = 612;
inline constexpr double sheetHeight = 792;
// 612 / 4 = 153 and 792 / 4 = 198 points, the limits the shapes below must keep to.
inline constexpr double cellWidth = sheetWidth / 4;
inline constexpr double cellHeight = sheetHeight / 4;

// Shapes in cell coordinates (0...153 by 0...198, y up), placed by translation.
inline ostrel::MarkupGeometry sheetGeometry(ostrel::MarkupKind kind) {
    using G = ostrel::MarkupGeometry;
    using ostrel::MarkupKind;
    // There is no default case, so a compiler that warns about switches can name a kind that has
    // no shape here.
    switch (kind) {
    case MarkupKind::pen:
        return G::Stroke{{{15, 40}, {40, 90}, {70, 60}, {100, 120}, {135, 100}}};
    case MarkupKind::highlight:
        // Two strips of different length with a gap of 4 points (84 + 12 = 96, the next starts at
        // 100), like two lines of marked text.
        return G::Quads{{{15, 100, 120, 12}, {15, 84, 90, 12}}};
    case MarkupKind::textBox:
        return G::Text{{15, 50, 123, 90}, QStringLiteral("Verify dimension on site before ordering steel"),
                       std::nullopt};
    case MarkupKind::callout:
        // The tip lies outside the box, to its lower left, so that the leader has a way to go.
        return G::Text{{50, 100, 95, 60}, QStringLiteral("See detail 4/A-501"), ostrel::Vec2{15, 30}};
    case MarkupKind::cloud:
        return G::Cloud{{20, 40, 113, 100}};
    case MarkupKind::cumulus:
        return G::Cumulus{{{15, 30}, {80, 30}, {80, 90}, {15, 90}}, {60, 120, 85, 40}, QStringLiteral("Rev 2")};
    case MarkupKind::rectangle:
        return G::Rectangle{{20, 50, 113, 90}};
    case MarkupKind::ellipse:
        return G::Ellipse{{20, 60, 113, 70}};
    case MarkupKind::line:
        return G::Line{{15, 50}, {138, 140}};
    case MarkupKind::arrow:
        return G::Line{{15, 40}, {138, 150}};
    case MarkupKind::polyline:
        // The last argument says whether the path is closed: false for polyline and polylength,
        // true for polygon and area.
        return G::Path{{{15, 40}, {60, 140}, {100, 60}, {138, 150}}, false};
    case MarkupKind::polygon:
        return G::Path{{{20, 40}, {133, 40}, {110, 140}, {40, 150}}, true};
    case MarkupKind::length:
        return G::Line{{15, 60}, {138, 60}};
    case MarkupKind::polylength:
        return G::Path{{{15, 40}, {50, 130}, {100, 60}}, false};
    case MarkupKind::area:
        return G::Path{{{20, 40}, {130, 40}, {130, 130}, {20, 130}}, true};
    case MarkupKind::count:
        return G::Count{{76, 100}, 12};
    }
    return {};
}

// The values are written by hand and not computed from sheetGeometry(), so a changed shape needs
// its value and label changed here too.
inline std::optional<ostrel::MeasurementValue> sheetMeasurement(ostrel::MarkupKind kind) {
    using ostrel::MeasurementKind;
    using ostrel::MeasurementValue;
    switch (kind) {
    // The line runs from x 15 to x 138: 123 points.
    case ostrel::MarkupKind::length:
        return MeasurementValue{MeasurementKind::length, 123, 123, std::nullopt, false, QStringLiteral("123.00 pt")};
    case ostrel::MarkupKind::polylength:
        return MeasurementValue{MeasurementKind::length, 183.2, 183.2, std::nullopt, false,
                                QStringLiteral("183.20 pt")};
    // The rectangle measures 110 by 90 points, which makes 9900.
    case ostrel::MarkupKind::area:
        return MeasurementValue{MeasurementKind::area, 9900, 9900, std::nullopt, false,
                                QString::fromUtf8("9900.0 pt\u00b2")};
    case ostrel::MarkupKind::count:
        return MeasurementValue{MeasurementKind::count, 12, 12, std::nullopt, true, QStringLiteral("12")};
    default:
        return std::nullopt;
    }
}

inline QList<SheetCell> sheetCells() {
    QList<SheetCell> cells;
    int i = 0;
    for (ostrel::MarkupKind kind : ostrel::allCases<ostrel::MarkupKind>()) {
        ostrel::Markup markup = ostrel::samples::sampleMarkup(kind);
        markup.geometry = sheetGeometry(kind);
        // Assigned for each kind, so a measurement the sample may bring along is cleared where the
        // sheet has none.
        markup.measurement = sheetMeasurement(kind);
        if (kind == ostrel::MarkupKind::ellipse) {
            markup.rotationDegrees = 30;
        }
        if (kind == ostrel::MarkupKind::line) {
            markup.style.pattern = ostrel::MarkupStrokePattern::dashed;
        }
        const int column = i % 4;
        const int row = i / 4; // first row at the top of the page
        // The page's y axis points up, so rows count down from the top: i = 5 gives column 1, row
        // 1 and a cell at (153, 396). The grid is full with 16 kinds; a seventeenth would start at
        // y = -198, below the page.
        cells.append({markup, QRectF(column * cellWidth, sheetHeight - (row + 1) * cellHeight, cellWidth, cellHeight)});
        ++i;
    }
    return cells;
}

// The sheet at `pixelsPerPoint`, names included.
inline QImage renderSheet(double pixelsPerPoint) {
    QImage image(int(sheetWidth * pixelsPerPoint), int(sheetHeight * pixelsPerPoint),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Turns page points with y up into pixels with y down: at 2 pixels per point, y = 792 lands on
    // row 0 and y = 0 on row 1584.
    const QTransform page(pixelsPerPoint, 0, 0, -pixelsPerPoint, 0, image.height());
    const QFont labelFont = FontResolver::font(QStringLiteral("Helvetica-Bold"), 10, image, true).font;
    for (const SheetCell& cell : sheetCells()) {
        // Replaces the whole transform, which also undoes the shift and flip left by the previous
        // cell's label.
        painter.setTransform(page);
        // A pen of width 0 is cosmetic in Qt: one pixel wide at any scale.
        painter.setPen(QPen(QColor(200, 200, 200), 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.cell);
        // Keeps the shift, and whatever the drawing changes on the painter, away from the label.
        painter.save();
        // QRectF calls the smaller y top(), which on this page is the lower edge, so this is the
        // cell's lower left corner.
        painter.translate(cell.cell.left(), cell.cell.top());
        MarkupDrawing::draw(cell.markup, std::nullopt, painter);
        painter.restore();
        // The name, upright, near the top of the cell.
        painter.translate(cell.cell.left() + 6, cell.cell.bottom() - 14);
        // The page transform mirrors y and would turn the letters upside down; a second flip about
        // the baseline sets them upright.
        painter.scale(1, -1);
        painter.setFont(labelFont);
        painter.setPen(Qt::darkGray);
        painter.drawText(QPointF(0, 0), ostrel::displayName(cell.markup.kind));
    }
    return image;
}

} // namespace kestrin::testing
