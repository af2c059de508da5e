/*
 * Turns a payload into a JSON object and back; reading passes all fields through one reader, whose
 * state is tested once after the last of them.
 */
#include "annotations/OstrelPayload.h"

#include "support/Json.h"

#include <QJsonArray>

namespace ostrel {

QJsonObject OstrelPayload::toJson() const {
    QJsonObject object{{QStringLiteral("version"), version}, {QStringLiteral("kind"), name(kind)}};
    if (markup) {
        object.insert(QStringLiteral("markup"), markup->toJson());
    }
    if (scales) {
        QJsonArray entries;
        for (const PageScaleEntry& entry : *scales) {
            entries.append(entry.toJson());
        }
        object.insert(QStringLiteral("scales"), entries);
    }
    return object;
}

std::optional<OstrelPayload> OstrelPayload::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    OstrelPayload payload;
    payload.version = reader.requireInt(u"version");
    // The kind is not compared with the members present, so callers must test markup and scales
    // themselves.
    payload.kind = reader.require(u"kind", enumFromJson<PayloadKind>);
    payload.markup = reader.optional(u"markup", Markup::fromJson);
    payload.scales = reader.optional(u"scales", [](const QJsonValue& v) {
        return json::decodeArray<PageScaleEntry>(v, PageScaleEntry::fromJson);
    });
    // A failure in one field makes the whole result absent, so no partly filled payload is
    // returned.
    if (!reader.ok()) {
        return std::nullopt;
    }
    return payload;
}

} // namespace ostrel
