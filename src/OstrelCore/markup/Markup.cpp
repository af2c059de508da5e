#include "markup/Markup.h"

#include "support/CanonicalText.h"
#include "support/EnumNames.h"
#include "support/Json.h"

#include <limits>

namespace ostrel {

bool Markup::isCloudy() const {
    return kind == MarkupKind::cloud || kind == MarkupKind::cumulus || style.pattern == MarkupStrokePattern::cloud;
}

bool Markup::operator==(const Markup& other) const {
    return id == other.id && kind == other.kind && pageIndex == other.pageIndex &&
           canonicallyEqual(author, other.author) && createdAt == other.createdAt &&
           modifiedAt == other.modifiedAt && canonicallyEqual(subject, other.subject) &&
           canonicallyEqual(comments, other.comments) && status == other.status && style == other.style &&
           geometry == other.geometry && measurement == other.measurement && isLocked == other.isLocked &&
           canonicallyEqual(layerName, other.layerName) && rotationDegrees == other.rotationDegrees;
}

QJsonObject Markup::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), json::formatUuid(id)},
        {QStringLiteral("kind"), name(kind)},
        {QStringLiteral("pageIndex"), pageIndex},
        {QStringLiteral("author"), author},
        {QStringLiteral("createdAt"), json::formatDate(createdAt)},
        {QStringLiteral("modifiedAt"), json::formatDate(modifiedAt)},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("comments"), comments},
        {QStringLiteral("status"), name(status)},
        {QStringLiteral("style"), style.toJson()},
        {QStringLiteral("geometry"), geometry.toJson()},
        {QStringLiteral("isLocked"), isLocked},
        {QStringLiteral("layerName"), layerName},
        {QStringLiteral("rotationDegrees"), rotationDegrees},
    };
    if (measurement) {
        object.insert(QStringLiteral("measurement"), measurement->toJson());
    }
    return object;
}

std::optional<Markup> Markup::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    Markup m;
    m.id = reader.requireUuid(u"id");
    m.kind = reader.require(u"kind", enumFromJson<MarkupKind>);
    // Page indices are ints everywhere else; a number beyond that range is no page.
    const qint64 page = reader.requireInt(u"pageIndex");
    if (page < std::numeric_limits<int>::min() || page > std::numeric_limits<int>::max()) {
        reader.fail();
    }
    m.pageIndex = int(page);
    m.author = reader.requireString(u"author");
    m.createdAt = reader.requireDate(u"createdAt");
    m.modifiedAt = reader.requireDate(u"modifiedAt");
    m.subject = reader.requireString(u"subject");
    m.comments = reader.optionalString(u"comments", QString());
    m.status = reader.optional(u"status", enumFromJson<MarkupStatus>).value_or(MarkupStatus::none);
    m.style = reader.require(u"style", MarkupStyle::fromJson);
    m.geometry = reader.require(u"geometry", MarkupGeometry::fromJson);
    m.measurement = reader.optional(u"measurement", MeasurementValue::fromJson);
    m.isLocked = reader.optionalBool(u"isLocked", false);
    m.layerName = reader.optionalString(u"layerName", QString());
    m.rotationDegrees = reader.optionalDouble(u"rotationDegrees", 0.0);
    if (!reader.ok()) {
        return std::nullopt;
    }
    return m;
}

} // namespace ostrel
