/*
 * Builds tool presets from drawn markups and carries them to and from JSON. A capture copies the
 * kind, style and subject out of the markup, and styleDescription() helps to name it when the user
 * gave no name. Reading and writing use the same six keys, so a key renamed on one side must be
 * renamed on the other.
 */
#include "tools/GearbinTool.h"

#include "markup/Markup.h"
#include "markup/RGBA.h"
#include "support/CanonicalText.h"
#include "support/Json.h"

namespace ostrel {

QString styleDescription(const Markup& markup) {
    // The kind is tested before the style, so a highlight with a red stroke is still called
    // "Yellow".
    if (markup.kind == MarkupKind::highlight) {
        return QStringLiteral("Yellow");
    }
    if (markup.kind == MarkupKind::area) {
        return QStringLiteral("Blue");
    }
    if (markup.style.stroke == RGBA::blue) {
        return QStringLiteral("Blue");
    }
    if (markup.style.stroke == RGBA::red) {
        return QStringLiteral("Red");
    }
    // Only red is looked for in the fill: a black stroke with a blue fill gives "Custom".
    if (markup.style.fill && *markup.style.fill == RGBA::red) {
        return QStringLiteral("Red");
    }
    return QStringLiteral("Custom");
}

GearbinTool GearbinTool::captured(const Markup& markup, const std::optional<QString>& name, const QDateTime& now) {
    GearbinTool tool;
    tool.id = QUuid::createUuid();
    const QString trimmed = name ? name->trimmed() : QString();
    // The trimmed text is stored, so "  Door " becomes "Door".
    tool.name = trimmed.isEmpty() ? styleDescription(markup) + u' ' + displayName(markup.kind) : trimmed;
    tool.kind = markup.kind;
    tool.style = markup.style;
    tool.subject = markup.subject;
    tool.createdAt = now;
    return tool;
}

bool GearbinTool::operator==(const GearbinTool& other) const {
    return id == other.id && canonicallyEqual(name, other.name) && kind == other.kind && style == other.style &&
           canonicallyEqual(subject, other.subject) && createdAt == other.createdAt;
}

QJsonObject GearbinTool::toJson() const {
    // The kind's name needs the ostrel:: prefix because the member called name hides the free
    // function.
    return QJsonObject{
        {QStringLiteral("id"), json::formatUuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("kind"), ostrel::name(kind)},
        {QStringLiteral("style"), style.toJson()},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("createdAt"), json::formatDate(createdAt)},
    };
}

std::optional<GearbinTool> GearbinTool::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    GearbinTool tool;
    tool.id = reader.requireUuid(u"id");
    tool.name = reader.requireString(u"name");
    tool.kind = reader.require(u"kind", enumFromJson<MarkupKind>);
    tool.style = reader.require(u"style", MarkupStyle::fromJson);
    tool.subject = reader.requireString(u"subject");
    tool.createdAt = reader.requireDate(u"createdAt");
    // Failures are checked once, after all six reads, and a partly filled tool is dropped.
    if (!reader.ok()) {
        return std::nullopt;
    }
    return tool;
}

} // namespace ostrel
