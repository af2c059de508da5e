/*
 * Builds the built-in set of tools, derives changed copies of a set, and converts a set to and
 * from JSON. Reading splits the stored entries in two: those naming a markup kind this build does
 * not know are set aside as raw JSON, and the rest are decoded into tools. Writing puts both
 * groups back into one array, so loading and saving does not lose the unknown entries.
 */
#include "tools/Gearbin.h"

#include "support/Json.h"

#include <QJsonArray>
#include <QStringView>
#include <QTimeZone>

#include <array>
#include <utility>

namespace ostrel {

namespace {

struct DefaultEntry {
    QStringView name;
    MarkupKind kind;
    QStringView id;
};

// The name is the key by which stableID finds the id, so names must stay unique here; of two equal
// ones, both tools would get the first one's id.
constexpr std::array<DefaultEntry, 9> defaultEntries{{
    {u"Red Pen", MarkupKind::pen, u"10000000-0000-0000-0000-000000000001"},
    {u"Yellow Highlight", MarkupKind::highlight, u"10000000-0000-0000-0000-000000000002"},
    {u"Red Text", MarkupKind::textBox, u"10000000-0000-0000-0000-000000000003"},
    {u"Red Callout", MarkupKind::callout, u"10000000-0000-0000-0000-000000000004"},
    {u"Red Cloud", MarkupKind::cloud, u"10000000-0000-0000-0000-000000000005"},
    {u"Red Rectangle", MarkupKind::rectangle, u"10000000-0000-0000-0000-000000000006"},
    {u"Length", MarkupKind::length, u"10000000-0000-0000-0000-000000000007"},
    {u"Area", MarkupKind::area, u"10000000-0000-0000-0000-000000000008"},
    {u"Count", MarkupKind::count, u"10000000-0000-0000-0000-000000000009"},
}};

// Fixed ids keep restored defaults identical to the ones they replace.
QString stableID(QStringView name) {
    for (const DefaultEntry& entry : defaultEntries) {
        if (entry.name == name) {
            return entry.id.toString();
        }
    }
    // Without braces because parseUuid accepts only the bare 36-character form.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

GearbinTool tool(QStringView name, MarkupKind kind) {
    GearbinTool result;
    result.id = json::parseUuid(stableID(name)).value_or(QUuid::createUuid());
    result.name = name.toString();
    result.kind = kind;
    result.style = MarkupStyle::standard(kind);
    result.subject = defaultSubject(kind);
    // A constant date instead of the current time, so the defaults come out the same in each run.
    result.createdAt = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    return result;
}

} // namespace

const Gearbin& Gearbin::defaults() {
    // Built once, on the first call, then shared by reference; adding and removing work on copies
    // and leave it untouched.
    static const Gearbin built = [] {
        Gearbin gearbin;
        for (const DefaultEntry& entry : defaultEntries) {
            gearbin.tools.append(tool(entry.name, entry.kind));
        }
        return gearbin;
    }();
    return built;
}

Gearbin Gearbin::adding(const GearbinTool& tool) const {
    Gearbin result = *this;
    // Ids are not compared: adding a tool whose id is already present leaves two entries, and
    // removing that id later drops both.
    result.tools.append(tool);
    return result;
}

Gearbin Gearbin::removing(const QUuid& id) const {
    Gearbin result = *this;
    result.tools.removeIf([&](const GearbinTool& t) { return t.id == id; });
    return result;
}

QJsonObject Gearbin::toJson() const {
    QJsonArray array;
    for (const GearbinTool& t : tools) {
        array.append(t.toJson());
    }
    // Unknown entries go last, so their place among the tools is not kept: tool, unknown, tool is
    // written back as tool, tool, unknown.
    for (const QJsonValue& kept : unknownKinds) {
        array.append(kept);
    }
    return QJsonObject{{QStringLiteral("tools"), array}};
}

std::optional<Gearbin> Gearbin::fromJson(const QJsonValue& value) {
    Gearbin result;
    json::ObjectReader reader(value);
    auto tools = reader.require(u"tools", [&](const QJsonValue& v) -> std::optional<QList<GearbinTool>> {
        if (!v.isArray()) {
            return std::nullopt;
        }
        QJsonArray known;
        for (const QJsonValue& entry : v.toArray()) {
            const QJsonValue kind = entry.toObject().value(QStringLiteral("kind"));
            // Only a string that names no known kind is set aside. An entry that is no object, or
            // whose kind is missing or not a string, goes on to the decoder, where one failing
            // entry makes the whole read absent.
            if (kind.isString() && !fromName<MarkupKind>(kind.toString())) {
                result.unknownKinds.append(entry);
            } else {
                known.append(entry);
            }
        }
        return json::decodeArray<GearbinTool>(known, GearbinTool::fromJson);
    });
    // Also reached when the value is no object or has no "tools" member; an empty array, by
    // contrast, reads as a set without tools.
    if (!reader.ok()) {
        return std::nullopt;
    }
    result.tools = std::move(tools);
    return result;
}

} // namespace ostrel
