#include <gtest/gtest.h>

#include "StaleSocketFile.h"
#include "workspace/KestrinDiagnostics.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <exception>
#include <stdexcept>
#include <thread>

using namespace kestrin;

namespace {

class KestrinDiagnosticsTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QByteArray savedStateHome = qgetenv("XDG_STATE_HOME");
    // Folders that do not exist yet.
    QString stateHome = dir.filePath("state/home");
    QString logPath = stateHome + "/Kestrin/Kestrin.log";

    void SetUp() override { qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome)); }
    void TearDown() override {
        if (savedStateHome.isNull()) {
            qunsetenv("XDG_STATE_HOME");
        } else {
            qputenv("XDG_STATE_HOME", savedStateHome);
        }
    }

    QByteArray logBytes() const {
        QFile file(logPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
};

void throwFromAThread() {
    std::thread([] { throw std::runtime_error("boom"); }).join();
}

} // namespace

TEST_F(KestrinDiagnosticsTest, EntriesAreTimedAppendedAndEchoedToStandardError) {
    testing::internal::CaptureStderr();
    KestrinDiagnostics::log("Session restore skipped (KESTRIN_NO_RESTORE)");
    KestrinDiagnostics::log("second ä");
    const std::string echoed = testing::internal::GetCapturedStderr();

    const QByteArray bytes = logBytes();
    EXPECT_EQ(QByteArray::fromStdString(echoed), bytes);
    const QRegularExpression entries(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ  Session restore skipped \(KESTRIN_NO_RESTORE\)\n)"
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ  second ä\n$)");
    EXPECT_TRUE(entries.match(QString::fromUtf8(bytes)).hasMatch()) << bytes.constData();
}

TEST_F(KestrinDiagnosticsTest, LogThatCannotBeAppendedToIsNeverReplaced) {
    // A socket file exists but cannot be opened, by root too; a new file could take its name.
    QDir().mkpath(stateHome + "/Kestrin");
    ASSERT_TRUE(makeStaleSocketFile(logPath));
    testing::internal::CaptureStderr();
    KestrinDiagnostics::log("lost only here");
    const std::string echoed = testing::internal::GetCapturedStderr();
    EXPECT_NE(echoed.find("lost only here"), std::string::npos);
    EXPECT_FALSE(QFileInfo(logPath).isFile()) << "the log was replaced";
    EXPECT_TRUE(QFileInfo(logPath).exists());
}

TEST_F(KestrinDiagnosticsTest, ExceptionRecordTexts) {
    EXPECT_EQ(KestrinDiagnostics::exceptionRecord("std::runtime_error", QString("boom"), {"0 a", "1 b"}),
              "Kestrin uncaught exception: std::runtime_error\nReason: boom\nStack:\n0 a\n1 b\n");
    EXPECT_EQ(KestrinDiagnostics::exceptionRecord("int", std::nullopt, {}),
              "Kestrin uncaught exception: int\nReason: (nil)\nStack:\n");
}

// That the first install sets the handler shows in the death test below; other tests of this
// program may have installed it already.
TEST_F(KestrinDiagnosticsTest, InstallsItsHandlerOnce) {
    const std::terminate_handler before = std::get_terminate();
    KestrinDiagnostics::install();
    std::terminate_handler other = [] { std::abort(); };
    std::set_terminate(other);
    KestrinDiagnostics::install();
    KestrinDiagnostics::install();
    EXPECT_EQ(std::get_terminate(), other) << "a later install replaced the handler";
    std::set_terminate(before);
}

TEST_F(KestrinDiagnosticsTest, UncaughtExceptionIsRecordedThenAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this test afresh with a temporary folder of its own; it writes into
    // the parent's, handed down in the environment.
    if (qEnvironmentVariableIsEmpty("KESTRIN_TEST_STATE_HOME")) {
        qputenv("KESTRIN_TEST_STATE_HOME", QFile::encodeName(stateHome));
    }
    const QByteArray sharedStateHome = qgetenv("KESTRIN_TEST_STATE_HOME");
    EXPECT_EXIT(
        {
            // The child aborts before its own folder could be removed.
            dir.remove();
            qputenv("XDG_STATE_HOME", sharedStateHome);
            KestrinDiagnostics::install();
            throwFromAThread();
        },
        testing::KilledBySignal(SIGABRT), "Kestrin uncaught exception: std::runtime_error");
    qunsetenv("KESTRIN_TEST_STATE_HOME");
    const QString record = QString::fromUtf8(logBytes());
    EXPECT_TRUE(record.startsWith("Kestrin uncaught exception: std::runtime_error\nReason: boom\nStack:\n"))
        << record.toStdString();
    EXPECT_GT(record.count('\n'), 4) << "the stack has lines";
}
