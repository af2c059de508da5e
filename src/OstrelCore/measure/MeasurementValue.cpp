/*
 * Compares measurement values and moves them to and from JSON objects. Writing stores the
 * enumerations by name, so their order in the source can change without affecting stored data.
 * Reading goes through one ObjectReader that remembers a failure, and either a complete value or
 * nothing comes back.
 */
#include "measure/MeasurementValue.h"

#include "support/CanonicalText.h"
#include "support/EnumNames.h"
#include "support/Json.h"

namespace ostrel {

bool MeasurementValue::operator==(const MeasurementValue& other) const {
    return kind == other.kind && pdfQuantity == other.pdfQuantity && worldValue == other.worldValue &&
           unit == other.unit && isCalibrated == other.isCalibrated && canonicallyEqual(display, other.display);
}

QJsonObject MeasurementValue::toJson() const {
    QJsonObject object{
        {QStringLiteral("kind"), name(kind)},
        {QStringLiteral("pdfQuantity"), pdfQuantity},
        {QStringLiteral("worldValue"), worldValue},
        {QStringLiteral("isCalibrated"), isCalibrated},
        {QStringLiteral("display"), display},
    };
    if (unit) {
        object.insert(QStringLiteral("unit"), name(*unit));
    }
    return object;
}

std::optional<MeasurementValue> MeasurementValue::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    MeasurementValue m;
    m.kind = reader.require(u"kind", enumFromJson<MeasurementKind>);
    m.pdfQuantity = reader.requireDouble(u"pdfQuantity");
    m.worldValue = reader.requireDouble(u"worldValue");
    m.unit = reader.optional(u"unit", enumFromJson<LinearUnit>);
    m.isCalibrated = reader.requireBool(u"isCalibrated");
    m.display = reader.requireString(u"display");
    // The members above are read without separate checks, since a failed read gives a default and
    // clears ok(). This single test must therefore come after the last read, or a half-filled
    // value could be returned.
    if (!reader.ok()) {
        return std::nullopt;
    }
    return m;
}

} // namespace ostrel
