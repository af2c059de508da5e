#pragma once

#include "tools/GearbinTool.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QUuid>

#include <optional>

namespace ostrel {

// The user's saved tool presets, in shown order. Ids are not kept unique.
struct Gearbin {
    QList<GearbinTool> tools;
    // Presets of kinds this version does not know (a newer one wrote them): not shown, and
    // written back as they were read, after the others.
    QJsonArray unknownKinds{};

    // The nine built-in presets with fixed ids and the epoch as creation date.
    static const Gearbin& defaults();

    Gearbin adding(const GearbinTool& tool) const;
    // Drops every tool with the id.
    Gearbin removing(const QUuid& id) const;

    bool operator==(const Gearbin&) const = default;

    // {"tools": [...]}; one unreadable tool of a known kind fails the whole set.
    QJsonObject toJson() const;
    static std::optional<Gearbin> fromJson(const QJsonValue& value);
};

} // namespace ostrel
