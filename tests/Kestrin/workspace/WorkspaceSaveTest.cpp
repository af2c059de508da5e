// Saving through the workspace when the disk is not as the tab left it: a file open in another
// tab, a file another program changed, a write the system refuses.

#include <gtest/gtest.h>

#include "WorkspaceFixture.h"
#include "app/KestrinApp.h"
#include "markup/MarkupSamples.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfTestFiles.h"
#include "session/DocumentSession.h"
#include "session/SessionTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestrin;
using ostrel::MarkupKind;

namespace {

class WorkspaceSaveTest : public kestrin::testing::WorkspaceFixture {
  protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        start();
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // A PDF of `pages` pages at the name; its absolute path.
    QString pdfFile(const QString& name, int pages = 1) {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        EXPECT_TRUE(pdftest::writeFile(file, kestrin::testing::pagesWithAnnotations(pages)));
        return QFileInfo(file).absoluteFilePath();
    }

    DocumentSession* tab(int index) const { return workspace->documents().at(index); }

    DocumentSession& openDirty(const QString& file, int markups = 1) {
        workspace->open({file});
        DocumentSession* session = workspace->active();
        EXPECT_TRUE(session);
        const int pages = session->pdfDocument().pageCount();
        for (int serial = 0; serial < markups; ++serial) {
            session->perform(
                ostrel::MarkupCommand::addMarkup(kestrin::testing::markupOn(MarkupKind::rectangle, serial % pages, serial)));
        }
        return *session;
    }

    // What a file holds as Kestrin reads it: pages and markups.
    static std::pair<int, qsizetype> contentsOf(const QString& file) {
        std::optional<PdfDocument> document = PdfDocument::open(file);
        if (!document) {
            return {-1, -1};
        }
        return {document->pageCount(), DocumentSession(*document, file, "x").state().markups.size()};
    }

    // Every file in the folder, hidden ones too (a temporary file left behind).
    QStringList filesIn(const QString& folderPath) const {
        return QDir(folderPath).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

// Another program's ways of changing a file under an open tab.
struct DiskChange {
    const char* name;
    std::function<void(const QString& file, const QString& other)> apply;
};

const std::vector<DiskChange>& diskChanges() {
    static const std::vector<DiskChange> changes = {
        // cp writes into the same file: the same inode, new bytes.
        {"replaced by cp", [](const QString& file, const QString& other) {
             EXPECT_EQ(QProcess::execute("cp", {other, file}), 0);
         }},
        {"truncated", [](const QString& file, const QString&) { EXPECT_EQ(::truncate(QFile::encodeName(file), 100), 0); }},
        {"overwritten with garbage", [](const QString& file, const QString&) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(QByteArray(int(f.size()), '#'));
         }},
        {"renamed over", [](const QString& file, const QString& other) {
             const QString copy = file + ".new";
             ASSERT_TRUE(QFile::copy(other, copy));
             ASSERT_EQ(::rename(QFile::encodeName(copy), QFile::encodeName(file)), 0);
         }},
        {"removed", [](const QString& file, const QString&) { ASSERT_TRUE(QFile::remove(file)); }},
    };
    return changes;
}

} // namespace

TEST_F(WorkspaceSaveTest, SaveAsRefusesAFileOpenInAnotherTab) {
    const QString a = pdfFile("plans/A.pdf");
    workspace->open({a});
    const QByteArray original = pdftest::readFile(a);
    workspace->newDocument();
    DocumentSession& untitled = *workspace->active();
    untitled.perform(ostrel::MarkupCommand::addMarkup(kestrin::testing::markupOn(MarkupKind::ellipse, 0)));

    for (const QString& target : {a, path("plans/sub/../A.pdf")}) {
        ui.alerts.clear();
        ui.saveTargets = {target};
        EXPECT_FALSE(workspace->saveAs(untitled)) << target.toStdString();
        EXPECT_EQ(ui.alerts, QList<AlertText>{AlertText::openInAnotherTab("A.pdf")});
        EXPECT_EQ(pdftest::readFile(a), original) << "nothing written";
        EXPECT_EQ(filesIn(path("plans")), QStringList{"A.pdf"});
        EXPECT_TRUE(untitled.isDirty());
        EXPECT_EQ(untitled.url(), std::nullopt);
        EXPECT_EQ(untitled.displayName(), "Untitled");
    }
    EXPECT_EQ(ui.alerts.at(0).message, "Could not save A.pdf");
    EXPECT_EQ(ui.alerts.at(0).informative,
              "“A.pdf” is open in another tab. Choose another name, or close that tab first.");

    // A tab may still save over its own file, and elsewhere.
    ui.saveTargets = {a, path("plans/B.pdf")};
    EXPECT_TRUE(workspace->saveAs(*tab(0)));
    EXPECT_TRUE(workspace->saveAs(untitled));
    EXPECT_EQ(contentsOf(path("plans/B.pdf")), std::make_pair(1, qsizetype(1)));
    EXPECT_EQ(ui.alerts.size(), 1);
}

// The file on disk changed since the tab read it: saving asks, Cancel writes nothing, Save As
// writes the tab's whole document elsewhere from its own copy of the file.
TEST_F(WorkspaceSaveTest, ASaveOverAFileAnotherProgramChangedAsksFirst) {
    const QString other = pdfFile("other.pdf", 2);
    for (const DiskChange& change : diskChanges()) {
        SCOPED_TRACE(change.name);
        const QString name = QString::fromUtf8(change.name).replace(' ', '-');
        const QString file = pdfFile(name + "/a.pdf", 3);
        DocumentSession& session = openDirty(file, 3);
        const QList<ostrel::Markup> markups = session.state().markups;
        change.apply(file, other);
        const bool exists = QFileInfo::exists(file);
        const QByteArray left = pdftest::readFile(file);

        ui.confirmations.clear();
        ui.confirmAnswers = {false};
        EXPECT_FALSE(workspace->save(session.id()));
        ASSERT_EQ(ui.confirmations.size(), 1);
        EXPECT_EQ(ui.confirmations.at(0).text.message,
                  "“a.pdf” was changed by another program since Kestrin opened it.");
        EXPECT_EQ(ui.confirmations.at(0).action, "Save As…");
        EXPECT_EQ(QFileInfo::exists(file), exists);
        EXPECT_EQ(pdftest::readFile(file), left) << "the other program's file stays as it left it";
        EXPECT_EQ(filesIn(path(name)), exists ? QStringList{"a.pdf"} : QStringList());
        EXPECT_TRUE(session.isDirty());
        EXPECT_EQ(session.state().markups, markups);

        // Closing asks the same when the user chooses to save.
        ui.saveChoices = {SaveChoice::save};
        ui.confirmAnswers = {false};
        workspace->close(session.id());
        EXPECT_EQ(workspace->active(), &session);

        const QString elsewhere = path(name + "/kept.pdf");
        ui.confirmAnswers = {true};
        ui.saveTargets = {elsewhere};
        EXPECT_TRUE(workspace->save(session.id()));
        EXPECT_EQ(contentsOf(elsewhere), std::make_pair(3, qsizetype(3)));
        EXPECT_EQ(pdftest::readFile(file), left);
        EXPECT_EQ(session.url(), elsewhere);
        EXPECT_FALSE(session.isDirty());
        EXPECT_TRUE(ui.alerts.isEmpty());

        // The tab's file is now the one it saved: saving again asks nothing.
        session.perform(ostrel::MarkupCommand::addMarkup(kestrin::testing::markupOn(MarkupKind::line, 1, 9)));
        ui.confirmations.clear();
        EXPECT_TRUE(workspace->save(session.id()));
        EXPECT_TRUE(ui.confirmations.isEmpty());
        EXPECT_EQ(contentsOf(elsewhere), std::make_pair(3, qsizetype(4)));
        workspace->close(session.id());
    }
}

TEST_F(WorkspaceSaveTest, AnUntouchedFileIsSavedWithoutAsking) {
    const QString file = pdfFile("plan.pdf", 2);
    DocumentSession& session = openDirty(file, 2);
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(workspace->save(session.id()));
        session.perform(ostrel::MarkupCommand::addMarkup(kestrin::testing::markupOn(MarkupKind::line, 1, 10 + round)));
    }
    EXPECT_TRUE(ui.confirmations.isEmpty());
    EXPECT_EQ(contentsOf(file), std::make_pair(2, qsizetype(3)));
}

// The alert keeps its sentence and tells what the system answered.
TEST_F(WorkspaceSaveTest, TheSaveAlertGivesTheReasonAsItsDetail) {
    const QString file = pdfFile("locked/a.pdf");
    DocumentSession& session = openDirty(file);
    const QString locked = path("locked");
    // Root ignores folder permissions; an immutable folder stands in for a read-only one.
    const bool root = ::geteuid() == 0;
    const bool readOnly = root ? QProcess::execute("chattr", {"+i", locked}) == 0
                               : ::chmod(QFile::encodeName(locked).constData(), 0555) == 0;
    if (!readOnly) {
        GTEST_SKIP() << "could not make a read-only folder here";
    }
    const bool saved = workspace->write(session, path("locked/b.pdf"));
    if (root) {
        QProcess::execute("chattr", {"-i", locked});
    } else {
        ::chmod(QFile::encodeName(locked).constData(), 0755);
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_EQ(ui.alerts.at(0).message, "Could not save b.pdf");
    EXPECT_EQ(ui.alerts.at(0).informative, "The PDF could not be written. The markups are still in this tab.");
    const QString reason = QString::fromLocal8Bit(std::strerror(root ? EPERM : EACCES));
    EXPECT_EQ(ui.alerts.at(0).detail, "Cannot create a file in the folder: " + reason + ".");
    EXPECT_TRUE(session.isDirty());
}

namespace {

// Whether this process may give a child a mount namespace of its own with a small disk in it.
bool canMountPrivately() {
    const pid_t child = ::fork();
    if (child == 0) {
        const bool own = ::unshare(CLONE_NEWNS) == 0 || ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
        _exit(own && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reports what a failed save left, on standard error, for the parent to read.
void reportFailedSave(bool saved, const FakeUiServices& ui, const DocumentSession& session, const QStringList& files) {
    std::fprintf(stderr, "saved=%d dirty=%d files=%s\nalert=%s\ndetail=%s\n", int(saved), int(session.isDirty()),
                 qPrintable(files.join(',')), ui.alerts.isEmpty() ? "none" : qPrintable(ui.alerts.at(0).message),
                 ui.alerts.isEmpty() ? "" : qPrintable(ui.alerts.at(0).detail));
    std::fflush(stderr);
}

} // namespace

// The floor plan (407 KB) saved under a limit of 300 KB, as `ulimit -f 300` sets it: the save
// fails as a save does, and the program lives on.
TEST_F(WorkspaceSaveTest, ASaveOverTheFileSizeLimitFailsAndTheProgramLivesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto saveUnderTheLimit = [this] {
        const QString file = path("plan/floor.pdf");
        QDir().mkpath(path("plan"));
        QFile::copy(QStringLiteral(KESTRIN_TESTDATA_DIR "/floor-plan-a3.pdf"), file);
        DocumentSession& session = openDirty(file);
        KestrinApp::ignoreFileSizeSignal();
        const rlimit limit{300 * 1024, 300 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = workspace->save(session.id());
        reportFailedSave(saved, ui, session, filesIn(path("plan")));
        folder.remove();
        std::_Exit(0);
    };
    EXPECT_EXIT(saveUnderTheLimit(), ::testing::ExitedWithCode(0),
                "saved=0 dirty=1 files=floor.pdf\nalert=Could not save floor.pdf\ndetail=.*File too large\\.");
}

// A disk that fills up during the save: a small one in a mount namespace of the child's own.
TEST_F(WorkspaceSaveTest, ASaveOntoAFullDiskFailsWithTheReason) {
    if (!canMountPrivately()) {
        GTEST_SKIP() << "no private mount namespace here";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto saveOntoAFullDisk = [this] {
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            std::_Exit(3);
        }
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        const QString small = path("small");
        QDir().mkpath(small);
        if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0) {
            std::_Exit(4);
        }
        const QString file = small + "/a.pdf";
        pdftest::writeFile(file, kestrin::testing::pagesWithAnnotations(1));
        DocumentSession& session = openDirty(file, 200);
        const bool saved = workspace->save(session.id());
        reportFailedSave(saved, ui, session, filesIn(small));
        ::umount(QFile::encodeName(small).constData());
        folder.remove();
        std::_Exit(0);
    };
    EXPECT_EXIT(saveOntoAFullDisk(), ::testing::ExitedWithCode(0),
                "saved=0 dirty=1 files=a.pdf\nalert=Could not save a.pdf\ndetail=.*No space left on device\\.");
}
