/*
 * Maps typed keys to entries of one QSettings object. The key's struct type picks the overload, so
 * a caller cannot read a number through a string key. A value just set comes back from QSettings
 * in its own type, but as text once it has been read from the file, and the number and flag
 * readers therefore accept both forms.
 */
#include "workspace/SettingsStore.h"

#include "support/Json.h"

#include <QJsonArray>
#include <QSettings>

#include <cmath>

namespace kestrin {

namespace {

QString keyOf(const char* key) {
    return QString::fromLatin1(key);
}

} // namespace

SettingsStore::SettingsStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Kestrin"), QStringLiteral("Kestrin"))) {}

SettingsStore::SettingsStore(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

// Defined here because the header only forward-declares QSettings, and the unique_ptr needs the
// full type to delete it.
SettingsStore::~SettingsStore() = default;

std::optional<QString> SettingsStore::value(StringSetting setting) const {
    const QVariant stored = m_settings->value(keyOf(setting.key));
    // A missing key gives an invalid variant and fails this test too. So does a hand-written value
    // with unquoted commas, which QSettings returns as a list.
    if (stored.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return stored.toString();
}

std::optional<QStringList> SettingsStore::value(StringListSetting setting) const {
    const QVariant stored = m_settings->value(keyOf(setting.key));
    if (stored.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const std::optional<QJsonValue> parsed = ostrel::json::parse(stored.toString().toUtf8());
    if (!parsed || !parsed->isArray()) {
        return std::nullopt;
    }
    QStringList list;
    for (const QJsonValue& element : parsed->toArray()) {
        if (!element.isString()) {
            // One wrong element rejects the whole list: ["a", 3] reads as absent, whereas [] is a
            // valid empty list.
            return std::nullopt;
        }
        list.append(element.toString());
    }
    return list;
}

// Infinity is passed on, so callers have to limit the range themselves.
std::optional<double> SettingsStore::value(NumberSetting setting) const {
    const QVariant stored = m_settings->value(keyOf(setting.key));
    bool ok = false;
    double number = 0;
    switch (stored.typeId()) {
    case QMetaType::QString:
        number = stored.toString().toDouble(&ok);
        break;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        number = stored.toDouble(&ok);
        break;
    default:
        break;
    }
    // NaN would slip past every range check that follows.
    if (!ok || std::isnan(number)) {
        return std::nullopt;
    }
    return number;
}

bool SettingsStore::value(FlagSetting setting) const {
    const QVariant stored = m_settings->value(keyOf(setting.key));
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    // Only the exact lower-case text counts, which is how QSettings writes a Boolean; "TRUE" and
    // "1" read as false.
    return stored.typeId() == QMetaType::QString && stored.toString() == QLatin1String("true");
}

void SettingsStore::setValue(StringSetting setting, const QString& value) {
    m_settings->setValue(keyOf(setting.key), value);
}

void SettingsStore::setValue(StringListSetting setting, const QStringList& value) {
    // Stored as text so that the reader's string test holds even before the file is read again.
    // Text that is not an array would read back as absent.
    const QByteArray text = ostrel::json::encodeOrEmptyObject(QJsonArray::fromStringList(value));
    m_settings->setValue(keyOf(setting.key), QString::fromUtf8(text));
}

void SettingsStore::setValue(NumberSetting setting, double value) {
    m_settings->setValue(keyOf(setting.key), value);
}

void SettingsStore::setValue(FlagSetting setting, bool value) {
    m_settings->setValue(keyOf(setting.key), value);
}

void SettingsStore::sync() {
    m_settings->sync();
}

} // namespace kestrin
