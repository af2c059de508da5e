#pragma once

#include <gtest/gtest.h>

#include "FakeUiServices.h"
#include "pdf/PdfTestFiles.h"
#include "session/DocumentSession.h"
#include "session/SessionTestSupport.h"
#include "workspace/SessionRestoreSwitch.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A workspace in a folder of its own: its settings file, the data and state folders (tool presets,
// the log) and its files all live there; the restore switch reads the fields below, not the
// process's own environment and arguments.
class LaunchFixture : public ::testing::Test {
  protected:
    QTemporaryDir folder;
    std::unique_ptr<kestrin::SettingsStore> settingsStore;
    FakeUiServices ui;
    std::unique_ptr<kestrin::WorkspaceModel> workspace;
    std::optional<QString> noRestoreVariable;
    QStringList arguments{QStringLiteral("kestrin")};

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            saved.append({name, qgetenv(name)});
            qputenv(name, QFile::encodeName(path(QString::fromLatin1(name))));
        }
        settingsStore = std::make_unique<kestrin::SettingsStore>(path("Kestrin.ini"));
        makeWorkspace();
    }

    void TearDown() override {
        workspace.reset();
        for (const auto& [name, value] : saved) {
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }

    // A fresh workspace on the same settings, as the next run of the program sees them.
    void makeWorkspace() {
        workspace.reset();
        workspace = std::make_unique<kestrin::WorkspaceModel>(*settingsStore, ui);
        workspace->setRestoreSwitch(
            [this] { return kestrin::SessionRestoreSwitch::skipsRestore(noRestoreVariable, arguments); });
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // A one-page PDF at the name; its standardized path.
    QString pdfFile(const QString& name) {
        const QString file = path(name);
        EXPECT_TRUE(pdftest::writeFile(file, kestrin::testing::pagesWithAnnotations(1)));
        return QFileInfo(file).absoluteFilePath();
    }

    // A copy of a shared test file in the folder; its path.
    QString copyOf(const QString& source) {
        const QString file = path(QFileInfo(source).fileName());
        EXPECT_TRUE(QFile::copy(source, file)) << source.toStdString();
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::WriteOwner);
        return file;
    }

    QStringList storedSession() const {
        return settingsStore->value(kestrin::Settings::openSessionPaths).value_or(QStringList{"(none)"});
    }

    QStringList tabNames() const {
        QStringList names;
        for (kestrin::DocumentSession* session : workspace->documents()) {
            names.append(session->displayName());
        }
        return names;
    }

    QString activeName() const { return workspace->active() ? workspace->active()->displayName() : QString(); }

    void makeDirty(kestrin::DocumentSession& session, int serial = 0) {
        session.perform(ostrel::MarkupCommand::addMarkup(
            kestrin::testing::markupOn(ostrel::MarkupKind::rectangle, 0, serial)));
        ASSERT_TRUE(session.isDirty());
    }

    QString logText() const {
        QFile file(path("XDG_STATE_HOME") + "/Kestrin/Kestrin.log");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private:
    QList<std::pair<const char*, QByteArray>> saved;
};
