#pragma once

#include "markup/MarkupGeometry.h"
#include "markup/MarkupKind.h"
#include "markup/MarkupStatus.h"
#include "markup/MarkupStyle.h"
#include "measure/MeasurementValue.h"
#include "measure/PageScale.h"
#include "geometry/Rect2.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace ostrel {

// One markup on one PDF page. A plain value: copied freely, identified by id,
// edited by copying and assigning fields. Fields in their stored order.
struct Markup {
    QUuid id;
    MarkupKind kind = MarkupKind::pen;
    int pageIndex = 0; // 0-based
    QString author;
    QDateTime createdAt;
    QDateTime modifiedAt; // last geometry or property change
    QString subject;
    QString comments;
    MarkupStatus status = MarkupStatus::none;
    MarkupStyle style;
    MarkupGeometry geometry;
    std::optional<MeasurementValue> measurement; // measuring kinds only
    bool isLocked = false;
    QString layerName;
    double rotationDegrees = 0; // counter-clockwise about the centre of bounds()

    // Cloud and cumulus kinds, or any markup stroked with the cloud pattern.
    bool isCloudy() const;

    // The unrotated extent of the shape alone: selection, handles, the rotation
    // centre, hit tests and the renderer use it.
    Rect2 bounds() const;
    // The unrotated extent of everything painted: margins for the line width,
    // arrowheads, cloud scallops and count markers. For the core's own use.
    Rect2 rawDrawingBounds() const;
    // A rectangle turned by the rotation about the centre of bounds(), enclosed
    // again with 1 point to spare; unchanged for rotations within 0.01 degrees.
    // For the core's own use.
    Rect2 oriented(const Rect2& rect) const;
    // oriented(rawDrawingBounds()): the rectangle of the markup's PDF annotation.
    Rect2 drawingBounds() const;

    // A copy with the measurement recomputed from the geometry and the scale.
    // Non-measuring kinds lose any measurement; a measuring kind whose geometry
    // does not fit it keeps the one it has. modifiedAt is left alone.
    Markup remeasured(const std::optional<PageScale>& scale) const;

    // All fields; doubles exactly, texts by canonical equivalence.
    bool operator==(const Markup& other) const;

    // Every field by its name; "measurement" is left out when absent. Reading
    // needs id, kind, pageIndex, author, createdAt, modifiedAt, subject, style
    // and geometry; the others fall back to empty, none, false or 0.
    QJsonObject toJson() const;
    static std::optional<Markup> fromJson(const QJsonValue& value);
};

} // namespace ostrel
