#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <QList>

#include <initializer_list>
#include <optional>
#include <utility>
#include <type_traits>

// JSON coding shared by every stored record: compact text with sorted keys,
// "/" written as "\/", ISO-8601 internet dates with whole seconds in UTC,
// upper-case UUIDs, and strict typed reading.
namespace ostrel::json {

// Compact, key-sorted UTF-8 text of a value with every "/" escaped.
// Absent when any number in it is NaN or infinite.
std::optional<QByteArray> encode(const QJsonValue& value);

// The encoded text, or "{}" when the value cannot be encoded.
QByteArray encodeOrEmptyObject(const QJsonValue& value);

// An object of numbers: a copy of `shape`, which holds the same keys, with each key set to
// its value. Filling in a copy costs two allocations; inserting key after key costs several a
// key, and points are written by the thousand.
QJsonObject numbers(const QJsonObject& shape, std::initializer_list<std::pair<QLatin1StringView, double>> values);

// Parses UTF-8 JSON text (objects, arrays or scalars at the top). Absent on any syntax error.
std::optional<QJsonValue> parse(const QByteArray& utf8);

// "yyyy-MM-ddTHH:mm:ssZ" in UTC; fractions of a second are dropped.
QString formatDate(const QDateTime& date);
// Only "yyyy-MM-ddTHH:mm:ss" followed by "Z" or "+HH:MM"/"-HH:MM"; no fractions, no other forms,
// and only dates that isStorableDate accepts once the offset is applied.
std::optional<QDateTime> parseDate(QStringView text);
// Valid and within the years 1 to 9999 in UTC: the dates whose written form reads back.
bool isStorableDate(const QDateTime& date);

// 36 upper-case characters.
QString formatUuid(const QUuid& id);
// Only the exact 8-4-4-4-12 hexadecimal form (either letter case).
std::optional<QUuid> parseUuid(QStringView text);

// Reads the members of one object. The first failure sticks: a missing required
// member, a wrong type or an unreadable value makes ok() false, and every later
// read returns a neutral value, so decoders read straight through and check once.
class ObjectReader {
public:
    // Fails when the value is not an object.
    explicit ObjectReader(const QJsonValue& value);

    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    // Present with a value other than null.
    bool has(QStringView key) const;
    QJsonValue raw(QStringView key) const;

    // Required members: missing, null or a wrong type fails.
    double requireDouble(QStringView key);
    qint64 requireInt(QStringView key);
    bool requireBool(QStringView key);
    QString requireString(QStringView key);
    QDateTime requireDate(QStringView key);
    QUuid requireUuid(QStringView key);
    QJsonArray requireArray(QStringView key);

    // Optional members: missing or null give the fallback (or absent); a wrong type fails.
    double optionalDouble(QStringView key, double fallback);
    std::optional<double> optionalDouble(QStringView key);
    qint64 optionalInt(QStringView key, qint64 fallback);
    std::optional<qint64> optionalInt(QStringView key);
    bool optionalBool(QStringView key, bool fallback);
    QString optionalString(QStringView key, const QString& fallback);
    std::optional<QString> optionalString(QStringView key);
    std::optional<QDateTime> optionalDate(QStringView key);
    std::optional<QUuid> optionalUuid(QStringView key);
    std::optional<QJsonArray> optionalArray(QStringView key);

    // A member decoded by its own function, which returns an optional (absent = failure).
    template <class Decode>
    auto require(QStringView key, Decode&& decode) {
        using T = typename std::invoke_result_t<Decode, const QJsonValue&>::value_type;
        if (!ok_ || !has(key)) {
            ok_ = false;
            return T{};
        }
        std::optional<T> value = decode(raw(key));
        if (!value) {
            ok_ = false;
            return T{};
        }
        return std::move(*value);
    }

    // Missing or null give absent; a member that fails its decoding fails the reader.
    template <class Decode>
    auto optional(QStringView key, Decode&& decode) {
        using T = typename std::invoke_result_t<Decode, const QJsonValue&>::value_type;
        if (!ok_ || !has(key)) {
            return std::optional<T>{};
        }
        std::optional<T> value = decode(raw(key));
        if (!value) {
            ok_ = false;
        }
        return value;
    }

private:
    QJsonObject object_;
    bool ok_ = true;
};

// Typed readers of single values, for arrays and nested decoders.
std::optional<double> toDouble(const QJsonValue& value);
std::optional<qint64> toInt(const QJsonValue& value);
std::optional<QString> toString(const QJsonValue& value);

// Decodes every element of an array; absent when one fails or the value is not an array.
template <class T, class Decode>
std::optional<QList<T>> decodeArray(const QJsonValue& value, Decode&& decode) {
    if (!value.isArray()) {
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    QList<T> result;
    result.reserve(array.size());
    for (const QJsonValue& element : array) {
        std::optional<T> item = decode(element);
        if (!item) {
            return std::nullopt;
        }
        result.append(std::move(*item));
    }
    return result;
}

} // namespace ostrel::json
