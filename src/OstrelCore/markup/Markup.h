#pragma once

#include "markup/MarkupGeometry.h"
#include "markup/MarkupKind.h"
#include "markup/MarkupStatus.h"
#include "markup/MarkupStyle.h"
#include "markup/MeasurementValue.h"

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

    // All fields; doubles exactly, texts by canonical equivalence.
    bool operator==(const Markup& other) const;

    // Every field by its name; "measurement" is left out when absent. Reading
    // needs id, kind, pageIndex, author, createdAt, modifiedAt, subject, style
    // and geometry; the others fall back to empty, none, false or 0.
    QJsonObject toJson() const;
    static std::optional<Markup> fromJson(const QJsonValue& value);
};

} // namespace ostrel
