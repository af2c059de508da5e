#pragma once

#include "markup/MarkupKind.h"
#include "markup/MarkupStyle.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

namespace ostrel {

struct Markup;

// A saved tool preset: a markup kind with a complete style and subject, under a name.
struct GearbinTool {
    QUuid id;
    QString name;
    MarkupKind kind = MarkupKind::pen;
    MarkupStyle style;
    QString subject;
    QDateTime createdAt;

    // A new preset (random id) with the markup's kind, style and subject. A blank
    // or absent name gives the colour word and the kind, e.g. "Red Rectangle".
    static GearbinTool captured(const Markup& markup, const std::optional<QString>& name, const QDateTime& now);

    // Field by field; texts by canonical equivalence.
    bool operator==(const GearbinTool& other) const;

    // Every member is required on reading.
    QJsonObject toJson() const;
    static std::optional<GearbinTool> fromJson(const QJsonValue& value);
};

// The colour word of a captured preset's generated name: "Yellow" for highlights,
// "Blue" for areas, else by exact stroke or fill colour, "Custom" otherwise.
QString styleDescription(const Markup& markup);

} // namespace ostrel
