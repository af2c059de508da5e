/*
 * Converts a page index and its scale to and from JSON; reading takes both members before checking
 * the reader once, so a failure in either rejects the entry.
 */
#include "annotations/PageScaleEntry.h"

#include "support/Json.h"

namespace ostrel {

QJsonObject PageScaleEntry::toJson() const {
    return QJsonObject{{QStringLiteral("page"), page}, {QStringLiteral("scale"), scale.toJson()}};
}

std::optional<PageScaleEntry> PageScaleEntry::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    PageScaleEntry entry;
    entry.page = reader.requireInt(u"page");
    entry.scale = reader.require(u"scale", PageScale::fromJson);
    if (!reader.ok()) {
        return std::nullopt;
    }
    return entry;
}

} // namespace ostrel
