#pragma once

// A workspace on a settings file and a data folder of its own, started the way a test says:
// the settings file is written first (as a hand edit or the last run left it), then the
// workspace starts on it.

#include "FakeUiServices.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

namespace kestrin::testing {

class WorkspaceFixture : public ::testing::Test {
  protected:
    QTemporaryDir folder;
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    QByteArray savedStateHome = qgetenv("XDG_STATE_HOME");
    QString settingsPath;
    int settingsFiles = 0;
    std::unique_ptr<SettingsStore> settings;
    FakeUiServices ui;
    QString fullName = QStringLiteral("Jane Account");
    std::unique_ptr<WorkspaceModel> workspace;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        // The log, which an unreadable presets file writes to, stays in the test's folder too.
        qputenv("XDG_STATE_HOME", QFile::encodeName(folder.filePath(QStringLiteral("state"))));
    }

    void TearDown() override {
        workspace.reset();
        settings.reset();
        for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", savedDataHome}, {"XDG_STATE_HOME", savedStateHome}}) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }

    QString dataHome() const { return folder.filePath(QStringLiteral("data")); }

    // Starts a workspace on a new settings file holding `general` under [General] (no file at
    // all when null). A new file each time: QSettings keeps a file it read while size and time
    // stay the same.
    void start(const QByteArray& general = QByteArray()) {
        workspace.reset();
        settings.reset();
        settingsPath = folder.filePath(QStringLiteral("Kestrin-%1.ini").arg(++settingsFiles));
        if (!general.isNull()) {
            QFile file(settingsPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("[General]\n" + general);
        }
        settings = std::make_unique<SettingsStore>(settingsPath);
        restart();
    }

    // A new workspace on the same settings, as at the next run.
    void restart() {
        workspace.reset();
        workspace = std::make_unique<WorkspaceModel>(*settings, ui);
        workspace->setFullNameSource([this] { return fullName; });
    }

    QByteArray settingsBytes() {
        settings->sync();
        QFile file(settingsPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
    }

    // Every stored key with its text as the file holds it.
    QMap<QString, QString> storedValues() {
        QMap<QString, QString> values;
        for (const QByteArray& line : settingsBytes().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0) {
                values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
            }
        }
        return values;
    }
};

} // namespace kestrin::testing
