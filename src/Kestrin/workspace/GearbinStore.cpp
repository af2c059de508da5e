/*
 * Loads and saves the presets as JSON while protecting a file it could not understand. load()
 * tries to back such a file up at once and, if that fails, sets m_mustKeepFile; save() then has to
 * make the backup before it may overwrite. The flag links the two, and saveKeepingBackup sets it
 * on purpose to get the same treatment for a readable file.
 */
#include "workspace/GearbinStore.h"

#include "support/Json.h"
#include "workspace/KestrinDiagnostics.h"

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
    // exists() follows links and is false for a dangling one, hence the second test.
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
    // Both results describe the latest load only, so they are cleared before any return.
    m_mustKeepFile = false;
    m_unreadableKeptAs.reset();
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
    // A failed open, a failed parse and a failed decode all end here.
    m_unreadableKeptAs = keepUnreadableFile();
    if (m_unreadableKeptAs) {
        KestrinDiagnostics::log(QStringLiteral("Saved tools could not be read; the file was kept as ") +
                                *m_unreadableKeptAs);
    } else {
        m_mustKeepFile = true;
        m_unreadableKeptAs = m_filePath;
        KestrinDiagnostics::log(QStringLiteral("Saved tools could not be read or copied; left as they are at ") +
                                m_filePath);
    }
    return ostrel::Gearbin::defaults();
}

std::optional<QString> GearbinStore::keepUnreadableFile() {
    QFile original(m_filePath);
    if (!original.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray bytes = original.readAll();
    // With other bytes in .bak and the same bytes in .bak.2, the loop passes the first and returns
    // the second without copying; if both differ, it goes on to .bak.3.
    for (int n = 1;; ++n) {
        const QString backup =
            m_filePath + QStringLiteral(".bak") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (somethingAt(backup)) {
            // Each start with the same file would otherwise keep one more copy of it.
            QFile kept(backup);
            if (QFileInfo(backup).isFile() && kept.open(QIODevice::ReadOnly) && kept.readAll() == bytes) {
                return backup;
            }
            continue;
        }
        // Copies the bytes; never replaces the backup.
        return QFile::copy(m_filePath, backup) ? std::optional<QString>(backup) : std::nullopt;
    }
}

void GearbinStore::save(const ostrel::Gearbin& gearbin) {
    const std::optional<QByteArray> data = ostrel::json::encode(QJsonValue(gearbin.toJson()));
    if (!data) {
        return;
    }
    // If the backup fails again, this save is dropped and the flag stays set, so the next one
    // tries again. A file that has since gone needs no backup.
    if (m_mustKeepFile && somethingAt(m_filePath)) {
        if (!keepUnreadableFile()) {
            return;
        }
    }
    m_mustKeepFile = false;
    // QSaveFile writes to a temporary file and replaces the real one only at commit(), so a failed
    // write leaves the old file whole.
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
