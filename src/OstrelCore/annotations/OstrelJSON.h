#pragma once

#include "support/Json.h"

#include <QString>

#include <optional>

// The one JSON coding of stored records (annotation payloads, tool presets): compact,
// keys sorted, "\/" for slashes, ISO-8601 dates with whole seconds. A type takes part
// through `toJson()` and a static `fromJson(const QJsonValue&)` that returns an optional.
namespace ostrel::OstrelJSON {

// The JSON text of a value, or "{}" when it cannot be encoded (a non-finite number).
template <class T>
QString encode(const T& value) {
    return QString::fromUtf8(json::encodeOrEmptyObject(QJsonValue(value.toJson())));
}

// The value a text holds, or absent when the text is not JSON or does not decode as T.
template <class T>
std::optional<T> decode(const QString& text) {
    // A lone surrogate has no UTF-8 form; converting would silently replace it.
    if (!text.isValidUtf16()) {
        return std::nullopt;
    }
    const std::optional<QJsonValue> value = json::parse(text.toUtf8());
    if (!value) {
        return std::nullopt;
    }
    return T::fromJson(*value);
}

} // namespace ostrel::OstrelJSON
