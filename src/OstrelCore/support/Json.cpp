/*
 * Writes and reads JSON text, converts dates and ids to fixed text forms, and reads object members
 * with strict type checks. Writing passes through allNumbersFinite first, and wraps a top-level
 * scalar in an array, as reading does. ObjectReader's methods hand the matching converter to
 * readRequired or readOptional, which share the reader's ok_ flag. Once that flag is false it
 * stays false, so callers can read all members and test it once at the end.
 */
#include "support/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <array>
#include <charconv>
#include <cmath>

namespace ostrel::json {

namespace {

// Walks arrays and objects recursively and stops at the first infinity or NaN, which JSON numbers
// cannot express. Strings, booleans and null pass.
bool allNumbersFinite(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array:
        for (const QJsonValue& element : value.toArray()) {
            if (!allNumbersFinite(element)) {
                return false;
            }
        }
        return true;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!allNumbersFinite(it.value())) {
                return false;
            }
        }
        return true;
    }
    default:
        return true;
    }
}

// The sign is not counted in the width: 5 at width 2 gives "05" and -44 at width 4 gives "-0044".
// A number longer than the width is written in full.
void appendPadded(QString& out, int value, int width) {
    std::array<char, 16> digits{};
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value < 0 ? -value : value);
    const int length = int(result.ptr - digits.data());
    if (value < 0) {
        out.append(QLatin1Char('-'));
    }
    for (int i = length; i < width; ++i) {
        out.append(QLatin1Char('0'));
    }
    out.append(QLatin1String(digits.data(), length));
}

// Reads exactly `count` ASCII digits at `pos`.
std::optional<int> digitsAt(QStringView text, qsizetype pos, int count) {
    // Checked before any character is read, so parseDate can ask for fixed positions in a text of
    // any length.
    if (pos + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + int(c - u'0');
    }
    return value;
}

bool charAt(QStringView text, qsizetype pos, char16_t expected) {
    return pos < text.size() && text[pos].unicode() == expected;
}

bool isHex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

std::optional<QByteArray> encode(const QJsonValue& value) {
    if (!allNumbersFinite(value)) {
        return std::nullopt;
    }
    QByteArray text;
    if (value.isObject()) {
        text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    } else if (value.isArray()) {
        text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    } else {
        // A scalar at the top: write it as the only element of an array, then unwrap.
        text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Removes the brackets of the wrapping array: "[5]" becomes "5".
        text = text.mid(1, text.size() - 2);
    }
    // A slash can only stand inside a string, so escaping every one is exact.
    text.replace("/", "\\/");
    return text;
}

// Falls back to an empty object when encode() refuses the value, so callers always get valid JSON
// but cannot tell a refusal from a truly empty object.
QByteArray encodeOrEmptyObject(const QJsonValue& value) {
    return encode(value).value_or(QByteArrayLiteral("{}"));
}

QJsonObject numbers(const QJsonObject& shape, std::initializer_list<std::pair<QLatin1StringView, double>> values) {
    QJsonObject object = shape;
    for (const auto& [key, value] : values) {
        // Works on a copy of shape: a key already there gets the new number, another key is added,
        // and the remaining members stay.
        object[key] = value;
    }
    return object;
}

std::optional<QJsonValue> parse(const QByteArray& utf8) {
    QJsonParseError error{};
    // Scalars at the top are read by wrapping them, as QJsonDocument wants a container.
    const QByteArray trimmed = utf8.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    const bool container = trimmed.startsWith('{') || trimmed.startsWith('[');
    // A container is parsed as given; anything else is put in brackets, so "5" is read as "[5]"
    // and unwrapped at the end.
    const QJsonDocument document =
        QJsonDocument::fromJson(container ? utf8 : QByteArray("[" + utf8 + "]"), &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        return std::nullopt;
    }
    if (document.isObject()) {
        return QJsonValue(document.object());
    }
    const QJsonArray array = document.array();
    if (container) {
        return QJsonValue(array);
    }
    // Text such as "1,2" is not one JSON value but becomes a valid array once wrapped, so the
    // element count has to be tested.
    if (array.size() != 1) {
        return std::nullopt;
    }
    return array.first();
}

// Converts to UTC first, so the closing "Z" is true for a date in any time zone. Fractions of a
// second are dropped. The year is not checked here; isStorableDate tells whether parseDate can
// read the result back.
QString formatDate(const QDateTime& date) {
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    QString out;
    out.reserve(20);
    appendPadded(out, day.year(), 4);
    out.append(QLatin1Char('-'));
    appendPadded(out, day.month(), 2);
    out.append(QLatin1Char('-'));
    appendPadded(out, day.day(), 2);
    out.append(QLatin1Char('T'));
    appendPadded(out, time.hour(), 2);
    out.append(QLatin1Char(':'));
    appendPadded(out, time.minute(), 2);
    out.append(QLatin1Char(':'));
    appendPadded(out, time.second(), 2);
    out.append(QLatin1Char('Z'));
    return out;
}

// Accepts one fixed layout, such as 2024-03-05T10:20:30Z or the same with +02:30 in place of the
// Z. Fields are picked by position, so one-digit months or fractional seconds are refused. The
// result is in UTC.
std::optional<QDateTime> parseDate(QStringView text) {
    const auto year = digitsAt(text, 0, 4);
    const auto month = digitsAt(text, 5, 2);
    const auto day = digitsAt(text, 8, 2);
    const auto hour = digitsAt(text, 11, 2);
    const auto minute = digitsAt(text, 14, 2);
    const auto second = digitsAt(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || !charAt(text, 4, u'-') ||
        !charAt(text, 7, u'-') || !charAt(text, 10, u'T') || !charAt(text, 13, u':') || !charAt(text, 16, u':')) {
        return std::nullopt;
    }
    int offsetSeconds = 0;
    if (charAt(text, 19, u'Z')) {
        if (text.size() != 20) {
            return std::nullopt;
        }
    } else if (charAt(text, 19, u'+') || charAt(text, 19, u'-')) {
        const auto offsetHours = digitsAt(text, 20, 2);
        const auto offsetMinutes = digitsAt(text, 23, 2);
        // The exact length of 25 rules out text after the offset, as the length of 20 does for the
        // "Z" form.
        if (!offsetHours || !offsetMinutes || !charAt(text, 22, u':') || text.size() != 25 || *offsetHours > 23 ||
            *offsetMinutes > 59) {
            return std::nullopt;
        }
        // +02:30 gives (2 * 60 + 30) * 60 = 9000 seconds.
        offsetSeconds = (*offsetHours * 60 + *offsetMinutes) * 60;
        if (charAt(text, 19, u'-')) {
            offsetSeconds = -offsetSeconds;
        }
    } else {
        return std::nullopt;
    }
    const QDate date(*year, *month, *day);
    // QDate refuses days that do not exist, such as 30 February. A second of 60 is refused too.
    if (!date.isValid() || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    const QDateTime local(date, QTime(*hour, *minute, *second), Qt::UTC);
    // Local time is ahead of UTC by the offset, so the offset is subtracted: 10:00:00+02:30
    // becomes 07:30:00 UTC.
    const QDateTime utc = local.addSecs(-offsetSeconds);
    // An offset can carry the first or last day out of the years that can be written back.
    if (!isStorableDate(utc)) {
        return std::nullopt;
    }
    return utc;
}

bool isStorableDate(const QDateTime& date) {
    if (!date.isValid()) {
        return false;
    }
    // The year is taken in UTC, as formatDate writes it. The range follows from the text form,
    // where parseDate reads exactly four digits and no sign.
    const int year = date.toUTC().date().year();
    return year >= 1 && year <= 9999;
}

QString formatUuid(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(QStringView text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    // Dashes must stand after 8, 12, 16 and 20 hex digits. The layout is checked by hand because
    // QUuid::fromString reports malformed text as a null id, not as an absent value.
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != u'-' : !isHex(c)) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(text);
}

std::optional<double> toDouble(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<qint64> toInt(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    // toInteger gives its default unless the number is integral and fits; two
    // different defaults tell a real value from a refusal.
    const qint64 first = value.toInteger(0);
    const qint64 second = value.toInteger(1);
    // 7 comes back as 7 both times, whereas 2.5 comes back as 0 and then 1 and is refused.
    if (first != second) {
        return std::nullopt;
    }
    return first;
}

std::optional<QString> toString(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

// A value that is not an object gives an empty object and starts the reader as failed, so every
// required read then returns a default.
ObjectReader::ObjectReader(const QJsonValue& value) : object_(value.toObject()), ok_(value.isObject()) {}

bool ObjectReader::has(QStringView key) const {
    const auto it = object_.constFind(key);
    // An explicit null counts as absent: it fails a required member and is accepted for an
    // optional one.
    return it != object_.constEnd() && !it->isNull() && !it->isUndefined();
}

QJsonValue ObjectReader::raw(QStringView key) const {
    return object_.value(key);
}

namespace {

// Returns a default T on failure, so the caller must not use the result before testing ok. After
// an earlier failure the member is not converted at all.
template <class T, class Convert>
T readRequired(bool& ok, const ObjectReader& reader, QStringView key, Convert convert) {
    if (!ok || !reader.has(key)) {
        ok = false;
        return T{};
    }
    std::optional<T> value = convert(reader.raw(key));
    if (!value) {
        ok = false;
        return T{};
    }
    return *value;
}

template <class T, class Convert>
std::optional<T> readOptional(bool& ok, const ObjectReader& reader, QStringView key, Convert convert) {
    if (!ok || !reader.has(key)) {
        return std::nullopt;
    }
    std::optional<T> value = convert(reader.raw(key));
    if (!value) {
        // Absence is fine, but a member that is present with the wrong type fails the whole reader
        // instead of passing as absent.
        ok = false;
    }
    return value;
}

// Strict on purpose of type: 0, 1 and "true" are not taken as booleans.
std::optional<bool> toBool(const QJsonValue& value) {
    if (!value.isBool()) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QDateTime> toDate(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    return parseDate(value.toString());
}

std::optional<QUuid> toUuid(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    return parseUuid(value.toString());
}

std::optional<QJsonArray> toArray(const QJsonValue& value) {
    if (!value.isArray()) {
        return std::nullopt;
    }
    return value.toArray();
}

} // namespace

double ObjectReader::requireDouble(QStringView key) { return readRequired<double>(ok_, *this, key, toDouble); }
qint64 ObjectReader::requireInt(QStringView key) { return readRequired<qint64>(ok_, *this, key, toInt); }
bool ObjectReader::requireBool(QStringView key) { return readRequired<bool>(ok_, *this, key, toBool); }
QString ObjectReader::requireString(QStringView key) { return readRequired<QString>(ok_, *this, key, toString); }
QDateTime ObjectReader::requireDate(QStringView key) { return readRequired<QDateTime>(ok_, *this, key, toDate); }
QUuid ObjectReader::requireUuid(QStringView key) { return readRequired<QUuid>(ok_, *this, key, toUuid); }
QJsonArray ObjectReader::requireArray(QStringView key) { return readRequired<QJsonArray>(ok_, *this, key, toArray); }

// The fallback is also returned for a member of the wrong type, but ok_ is then false; the value
// alone does not show the difference.
double ObjectReader::optionalDouble(QStringView key, double fallback) {
    return readOptional<double>(ok_, *this, key, toDouble).value_or(fallback);
}
std::optional<double> ObjectReader::optionalDouble(QStringView key) {
    return readOptional<double>(ok_, *this, key, toDouble);
}
qint64 ObjectReader::optionalInt(QStringView key, qint64 fallback) {
    return readOptional<qint64>(ok_, *this, key, toInt).value_or(fallback);
}
std::optional<qint64> ObjectReader::optionalInt(QStringView key) {
    return readOptional<qint64>(ok_, *this, key, toInt);
}
bool ObjectReader::optionalBool(QStringView key, bool fallback) {
    return readOptional<bool>(ok_, *this, key, toBool).value_or(fallback);
}
QString ObjectReader::optionalString(QStringView key, const QString& fallback) {
    return readOptional<QString>(ok_, *this, key, toString).value_or(fallback);
}
std::optional<QString> ObjectReader::optionalString(QStringView key) {
    return readOptional<QString>(ok_, *this, key, toString);
}
std::optional<QDateTime> ObjectReader::optionalDate(QStringView key) {
    return readOptional<QDateTime>(ok_, *this, key, toDate);
}
std::optional<QUuid> ObjectReader::optionalUuid(QStringView key) {
    return readOptional<QUuid>(ok_, *this, key, toUuid);
}
std::optional<QJsonArray> ObjectReader::optionalArray(QStringView key) {
    return readOptional<QJsonArray>(ok_, *this, key, toArray);
}

} // namespace ostrel::json
