#include "workspace/GearbinStore.h"

#include "support/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace kestrin {

namespace {

QString baseFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QDir::tempPath() : data;
}

// Exists as anything: a file, a folder, or a link, even a dangling one.
bool somethingAt(const QString& path) {
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

} // namespace

GearbinStore::GearbinStore() {
    const QString base = baseFolder();
    const QString folder = base + QStringLiteral("/Kestrin");
    QDir().mkpath(folder);
    m_filePath = folder + QStringLiteral("/gearbin.json");
    const QString former = base + QStringLiteral("/OstrelMac/gearbin.json");
    if (!somethingAt(m_filePath) && QFileInfo::exists(former)) {
        QFile::copy(former, m_filePath);
    }
}

ostrel::Gearbin GearbinStore::load() {
    m_mustKeepFile = false;
    if (!somethingAt(m_filePath)) {
        return ostrel::Gearbin::defaults();
    }
    QFile file(m_filePath);
    if (file.open(QIODevice::ReadOnly)) {
        const std::optional<QJsonValue> json = ostrel::json::parse(file.readAll());
        if (json) {
            if (std::optional<ostrel::Gearbin> gearbin = ostrel::Gearbin::fromJson(*json)) {
                return *gearbin;
            }
        }
    }
    m_mustKeepFile = true;
    return ostrel::Gearbin::defaults();
}

bool GearbinStore::keepFile() {
    for (int n = 1;; ++n) {
        const QString backup =
            m_filePath + QStringLiteral(".bak") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (somethingAt(backup)) {
            continue;
        }
        // Copies the bytes; fails when the file cannot be read, and never replaces the backup.
        return QFile::copy(m_filePath, backup);
    }
}

void GearbinStore::save(const ostrel::Gearbin& gearbin) {
    const std::optional<QByteArray> data = ostrel::json::encode(QJsonValue(gearbin.toJson()));
    if (!data) {
        return;
    }
    if (m_mustKeepFile && somethingAt(m_filePath)) {
        if (!keepFile()) {
            return;
        }
    }
    m_mustKeepFile = false;
    QSaveFile file(m_filePath);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(*data);
        file.commit();
    }
}

void GearbinStore::saveKeepingBackup(const ostrel::Gearbin& gearbin) {
    m_mustKeepFile = true;
    save(gearbin);
}

} // namespace kestrin
