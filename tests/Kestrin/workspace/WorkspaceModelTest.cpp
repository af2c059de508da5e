/*
 * Exercises the workspace as a whole: opening files by path, panel and drop, switching and closing
 * tabs, saving, recent files and alerts. The fixture gives each test its own folder, settings file
 * and clock, and a fake user interface that hands out queued answers and records questions and
 * alerts. Repeated open requests are ignored for 1.5 s of that clock, so a test that opens the
 * same path again has to call later() first. Drops open their files from posted work, which
 * runPostedWork() carries out. Two tests use TickWatch to show that reading a heavy file leaves
 * the main thread free.
 */
#include <gtest/gtest.h>

#include "FakeUiServices.h"
#include "LargeBrokenPdf.h"
#include "markup/MarkupSamples.h"
#include "pdf/PdfEncryptedFiles.h"
#include "pdf/PdfTestFiles.h"
#include "session/DocumentSession.h"
#include "session/SessionTestSupport.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

using namespace kestrin;
using ostrel::MarkupKind;

namespace {

// The parts depend on each other in order: the data folder variable, then the settings store, then
// the workspace, which works on the store and on ui for as long as it lives.
class WorkspaceModelTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Read while the fixture is constructed, before SetUp() changes the variable. It is null when
    // the variable was not set.
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // The workspace's clock. It stands still unless later() moves it, so the time limits can be
    // tested to the millisecond without waiting.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    std::unique_ptr<SettingsStore> settings;
    FakeUiServices ui;
    // Declared after settings and ui, so it is destroyed before them; it holds on to both.
    std::unique_ptr<WorkspaceModel> workspace;

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // Set before the workspace is made, so that it uses the test's folder and not the user's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data")));
        settings = std::make_unique<SettingsStore>(path("Kestrin.ini"));
        makeWorkspace();
    }

    void TearDown() override {
        // Goes first, while the variable still points into the test's folder.
        workspace.reset();
        // Null and empty differ: a variable that was not set has to be removed again, not set to
        // nothing.
        if (savedDataHome.isNull()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", savedDataHome);
        }
    }

    // Also serves as the next run: tabs and pending requests are gone, while the settings stay.
    // The old workspace is dropped before the new one is made, so there are never two on one
    // store.
    void makeWorkspace() {
        workspace.reset();
        workspace = std::make_unique<WorkspaceModel>(*settings, ui);
        workspace->setClock([this] { return now; });
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    // A one-page PDF at the name (folders made as needed); its standardized path.
    QString pdfFile(const QString& name) {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        // EXPECT and not ASSERT, because ASSERT returns without a value and so does not compile in
        // a function that returns one.
        EXPECT_TRUE(pdftest::writeFile(file, kestrin::testing::pagesWithAnnotations(1)));
        return QFileInfo(file).absoluteFilePath();
    }

    // The default of 2000 ms is enough to get past the 1.5 s in which a repeated open request is
    // ignored.
    void later(qint64 ms = 2000) { now = now.addMSecs(ms); }

    QStringList tabNames() const {
        QStringList names;
        for (DocumentSession* session : workspace->documents()) {
            names.append(session->displayName());
        }
        return names;
    }

    QString activeName() const { return workspace->active() ? workspace->active()->displayName() : QString(); }

    DocumentSession* tab(int index) const { return workspace->documents().at(index); }

    // The serial goes into the markup's identity, so a second markup in the same session needs
    // another one. The ASSERT ends only this helper and not the test that called it.
    void makeDirty(DocumentSession& session, int serial = 0) {
        session.perform(ostrel::MarkupCommand::addMarkup(kestrin::testing::markupOn(MarkupKind::rectangle, 0, serial)));
        ASSERT_TRUE(session.isDirty());
    }

    // acceptDrop() only posts the opening. Its tabs and alerts are there after this call.
    void runPostedWork() { QCoreApplication::processEvents(); }
};

TEST_F(WorkspaceModelTest, StartsEmptyWithOneStandardStylePerKind) {
    EXPECT_TRUE(workspace->documents().isEmpty());
    EXPECT_EQ(workspace->activeID(), std::nullopt);
    EXPECT_EQ(workspace->active(), nullptr);
    EXPECT_EQ(workspace->leftPanel(), ostrel::SidePanel::thumbnails);
    EXPECT_EQ(workspace->rightPanel(), std::nullopt);
    EXPECT_EQ(workspace->bottomPanel(), ostrel::SidePanel::markups);
    EXPECT_EQ(workspace->tool(), ostrel::EditorTool::pointer);
    EXPECT_TRUE(workspace->reuseMarkup());
    EXPECT_EQ(workspace->gearbin(), ostrel::Gearbin::defaults());
    // The equal count rules out extra entries; the loop then checks that each kind has its own
    // standard style.
    ASSERT_EQ(workspace->toolStyles().size(), qsizetype(ostrel::allCases<MarkupKind>().size()));
    for (MarkupKind kind : ostrel::allCases<MarkupKind>()) {
        EXPECT_EQ(workspace->toolStyles().value(kind), ostrel::MarkupStyle::standard(kind)) << name(kind).toStdString();
    }
}

TEST_F(WorkspaceModelTest, PropertiesSignalOnlyRealChanges) {
    struct Case {
        const char* name;
        std::function<void(WorkspaceModel&)> change;
        // A pointer to a signal without arguments, so one table can cover properties of different
        // types.
        void (WorkspaceModel::*signal)();
    };
    // Each change sets a value other than the one the workspace starts with: reuseMarkup starts
    // true, for example, so it is set to false. Otherwise there would be no signal at all.
    const std::vector<Case> cases = {
        {"leftPanel", [](WorkspaceModel& w) { w.setLeftPanel(std::nullopt); }, &WorkspaceModel::leftPanelChanged},
        {"rightPanel", [](WorkspaceModel& w) { w.setRightPanel(ostrel::SidePanel::tools); }, &WorkspaceModel::rightPanelChanged},
        {"leftPanelWidth", [](WorkspaceModel& w) { w.setLeftPanelWidth(300); }, &WorkspaceModel::leftPanelWidthChanged},
        {"tool", [](WorkspaceModel& w) { w.setTool(ostrel::EditorTool::pen); }, &WorkspaceModel::toolChanged},
        {"snapToGrid", [](WorkspaceModel& w) { w.setSnapToGrid(true); }, &WorkspaceModel::snapToGridChanged},
        {"reuseMarkup", [](WorkspaceModel& w) { w.setReuseMarkup(false); }, &WorkspaceModel::reuseMarkupChanged},
        {"splitMode", [](WorkspaceModel& w) { w.setSplitMode(ostrel::SplitMode::vertical); }, &WorkspaceModel::splitModeChanged},
        {"tileMode", [](WorkspaceModel& w) { w.setTileMode(ostrel::TileMode::grid); }, &WorkspaceModel::tileModeChanged},
        {"recentColors", [](WorkspaceModel& w) { w.setRecentColors({ostrel::RGBA{1, 0, 0, 1}}); }, &WorkspaceModel::recentColorsChanged},
        {"subjectOverrides", [](WorkspaceModel& w) { w.setSubjectOverrides({{MarkupKind::cloud, "RFI"}}); }, &WorkspaceModel::subjectOverridesChanged},
    };
    for (const Case& c : cases) {
        QSignalSpy spy(workspace.get(), c.signal);
        c.change(*workspace);
        // The same value a second time must stay silent, so the count remains 1.
        c.change(*workspace);
        EXPECT_EQ(spy.count(), 1) << c.name;
    }
}

TEST_F(WorkspaceModelTest, NewDocumentsTakeTheFirstFreeUntitledName) {
    struct Case {
        QStringList open;
        QString expected;
    };
    // The plain name comes first, then the lowest free number from 2 up: with "Untitled" and
    // "Untitled 3" open the next is "Untitled 2". Capitals count, so "untitled" does not take the
    // name "Untitled".
    const std::vector<Case> cases = {
        {{}, "Untitled"},
        {{"Untitled"}, "Untitled 2"},
        {{"Untitled", "Untitled 2"}, "Untitled 3"},
        {{"Untitled 2"}, "Untitled"},
        {{"Untitled", "Untitled 3"}, "Untitled 2"},
        {{"untitled", "Untitled 2"}, "Untitled"},
    };
    for (const Case& c : cases) {
        makeWorkspace();
        for (const QString& name : c.open) {
            workspace->newDocument();
            // Names are given by hand to get gaps that making new documents one after the other
            // would not leave.
            workspace->active()->setDisplayName(name);
        }
        // Made after the tabs above, so it counts only the new document below.
        QSignalSpy documents(workspace.get(), &WorkspaceModel::documentsChanged);
        workspace->newDocument();
        EXPECT_EQ(documents.count(), 1);
        ASSERT_EQ(workspace->documents().size(), c.open.size() + 1);
        DocumentSession* made = workspace->documents().constLast();
        EXPECT_EQ(made->displayName(), c.expected) << c.open.join(", ").toStdString();
        EXPECT_EQ(workspace->active(), made);
        EXPECT_EQ(made->url(), std::nullopt);
        EXPECT_EQ(made->pdfDocument().pageCount(), 1);
        EXPECT_FALSE(made->isDirty());
    }
    // Recent files are kept in the settings across the cases, so this covers all the untitled tabs
    // made above.
    EXPECT_TRUE(workspace->recentFiles().isEmpty());
    EXPECT_TRUE(ui.alerts.isEmpty());
}

TEST_F(WorkspaceModelTest, TheSameFileThroughAnotherPathActivatesItsTab) {
    const QString a = pdfFile("plans/a.pdf");
    const QString b = pdfFile("plans/b.pdf");
    workspace->open({a});
    workspace->open({b});
    ASSERT_EQ(tabNames(), (QStringList{"a.pdf", "b.pdf"}));
    const QStringList recent = workspace->recentFiles();
    EXPECT_EQ(recent, (QStringList{b, a}));

    // Gets past the repeat limit; a request within it would be ignored and would not activate the
    // tab.
    later();
    QSignalSpy recentSpy(workspace.get(), &WorkspaceModel::recentFilesChanged);
    // The folder has to exist for the path through it to lead to the file on disk.
    QDir().mkpath(path("plans/sub"));
    workspace->open({path("plans/sub/../a.pdf")});
    EXPECT_EQ(tabNames(), (QStringList{"a.pdf", "b.pdf"}));
    EXPECT_EQ(activeName(), "a.pdf");
    // Activating an open tab does not count as opening: b stays ahead of a, and nothing is
    // signalled.
    EXPECT_EQ(workspace->recentFiles(), recent);
    EXPECT_EQ(recentSpy.count(), 0);
    EXPECT_EQ(tab(0)->url(), a);
}

// One call naming a file twice opens it once; later calls within 1.5 s (the edge included) are
// ignored, after that the tab is activated.
TEST_F(WorkspaceModelTest, RequestsWithinOneAndAHalfSecondsCountOnce) {
    struct Case {
        qint64 afterMs;
        bool activates;
    };
    // The limit itself still counts as a repeat: 1500 ms is ignored and 1501 ms is not.
    const std::vector<Case> cases = {{0, false}, {1499, false}, {1500, false}, {1501, true}, {5000, true}};
    const QString a = pdfFile("a.pdf");
    for (const Case& c : cases) {
        // A new workspace has no requests from the case before, so each case starts its own 1.5 s.
        makeWorkspace();
        workspace->open({a, path("./a.pdf")});
        ASSERT_EQ(tabNames(), QStringList{"a.pdf"});
        // Puts another tab in front, so it shows whether the request below activated a.pdf.
        workspace->newDocument();
        later(c.afterMs);
        workspace->open({a});
        EXPECT_EQ(tabNames(), (QStringList{"a.pdf", "Untitled"})) << c.afterMs;
        EXPECT_EQ(activeName(), c.activates ? "a.pdf" : "Untitled") << c.afterMs;
    }
}

TEST_F(WorkspaceModelTest, ClosingTheActiveTabActivatesTheLastAnotherKeepsTheActiveOne) {
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        workspace->open({pdfFile(name)});
    }
    // The middle tab is closed while active, which tells the last tab, c, from the first one, a.
    workspace->activate(tab(1)->id());
    ASSERT_EQ(activeName(), "b.pdf");
    workspace->close(tab(1)->id());
    EXPECT_EQ(tabNames(), (QStringList{"a.pdf", "c.pdf"}));
    EXPECT_EQ(activeName(), "c.pdf");

    QSignalSpy activeSpy(workspace.get(), &WorkspaceModel::activeIDChanged);
    // a is not active, so closing it moves c to the first place but leaves the active id alone,
    // without a signal.
    workspace->close(tab(0)->id());
    EXPECT_EQ(tabNames(), QStringList{"c.pdf"});
    EXPECT_EQ(activeName(), "c.pdf");
    EXPECT_EQ(activeSpy.count(), 0);

    workspace->close(tab(0)->id());
    EXPECT_TRUE(workspace->documents().isEmpty());
    EXPECT_EQ(workspace->activeID(), std::nullopt);

    workspace->close(QUuid::createUuid()); // nothing to close
    workspace->activate(QUuid::createUuid());
    EXPECT_EQ(workspace->activeID(), std::nullopt);
    EXPECT_TRUE(ui.saveQuestions.isEmpty());
}

TEST_F(WorkspaceModelTest, TilingEndsWhenOneTabIsLeft) {
    for (int i = 0; i < 3; ++i) {
        workspace->newDocument();
    }
    workspace->setTileMode(ostrel::TileMode::grid);
    struct Step {
        int remaining;
        ostrel::TileMode expected;
    };
    // From three tabs to two the grid stays. With a single tab there is nothing to tile, so the
    // mode goes back to none.
    for (const Step& step : {Step{2, ostrel::TileMode::grid}, Step{1, ostrel::TileMode::none}}) {
        workspace->close(tab(0)->id());
        ASSERT_EQ(workspace->documents().size(), step.remaining);
        EXPECT_EQ(workspace->tileMode(), step.expected) << step.remaining;
    }
}

TEST_F(WorkspaceModelTest, ClosingADirtyTabAsksFirst) {
    struct Case {
        const char* name;
        bool dirty;
        // No value for the clean tab: no question is expected, so no answer is queued.
        std::optional<SaveChoice> choice;
        bool closes;
    };
    const std::vector<Case> cases = {
        {"clean", false, std::nullopt, true},
        {"cancel", true, SaveChoice::cancel, false},
        {"don't save", true, SaveChoice::dontSave, true},
    };
    for (const Case& c : cases) {
        // Assigned in place, because the workspace keeps using this object. It also clears the
        // questions, so the count below is for this case alone.
        ui = FakeUiServices();
        makeWorkspace();
        workspace->open({pdfFile("plan.pdf")});
        if (c.dirty) {
            makeDirty(*tab(0));
        }
        if (c.choice) {
            ui.saveChoices = {*c.choice};
        }
        // The bytes are compared after the close: neither Cancel nor Don't Save may write the
        // file.
        const QByteArray before = pdftest::readFile(path("plan.pdf"));
        workspace->close(tab(0)->id());
        EXPECT_EQ(workspace->documents().isEmpty(), c.closes) << c.name;
        EXPECT_EQ(ui.saveQuestions.size(), c.dirty ? 1 : 0) << c.name;
        EXPECT_EQ(pdftest::readFile(path("plan.pdf")), before) << c.name;
        later();
    }
    // The list was cleared at the start of the last case, so this is the question asked there.
    EXPECT_EQ(ui.saveQuestions.value(0), AlertText::saveChanges("plan.pdf"));
}

TEST_F(WorkspaceModelTest, SavingAnUntitledTabWhoseSavePanelIsCancelledKeepsItOpenAndDirty) {
    workspace->newDocument();
    DocumentSession* untitled = tab(0);
    makeDirty(*untitled);
    ui.saveChoices = {SaveChoice::save};
    ui.saveTargets = {std::nullopt};
    // Choosing Save is not enough: when the save panel gives no target, nothing was saved and the
    // close is refused.
    EXPECT_FALSE(workspace->confirmClose(*untitled));
    // The first round used its answers, so both are queued again for close(), which has to end the
    // same way.
    ui.saveChoices = {SaveChoice::save};
    ui.saveTargets = {std::nullopt};
    workspace->close(untitled->id());
    ASSERT_EQ(workspace->documents().size(), 1);
    EXPECT_TRUE(tab(0)->isDirty());
    // Two entries show that the save panel came up both times. Cancelling it is no error, so there
    // is no alert either.
    EXPECT_EQ(ui.suggestedNames, (QStringList{"Untitled.pdf", "Untitled.pdf"}));
    EXPECT_TRUE(ui.alerts.isEmpty());
}

TEST_F(WorkspaceModelTest, SavingAnUntitledTabOnCloseWritesItThenCloses) {
    workspace->newDocument();
    makeDirty(*tab(0));
    ui.saveChoices = {SaveChoice::save};
    ui.saveTargets = {path("kept.pdf")};
    workspace->close(tab(0)->id());
    EXPECT_TRUE(workspace->documents().isEmpty());
    // The tab is gone, so the file on disk is read back to show that the markup reached it.
    std::optional<PdfDocument> kept = PdfDocument::open(path("kept.pdf"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(DocumentSession(*kept, path("kept.pdf"), "kept.pdf").state().markups.size(), 1);
}

TEST_F(WorkspaceModelTest, CloseOthersGoesOnPastACancel) {
    for (const char* name : {"a.pdf", "keep.pdf", "b.pdf", "c.pdf"}) {
        workspace->open({pdfFile(name)});
    }
    // a and b are dirty, and c is clean. The answers go in tab order: a is cancelled and stays, b
    // closes without saving, and c closes without a question.
    makeDirty(*tab(0));
    makeDirty(*tab(2));
    ui.saveChoices = {SaveChoice::cancel, SaveChoice::dontSave};
    workspace->closeOthers(tab(1)->id());
    EXPECT_EQ(tabNames(), (QStringList{"a.pdf", "keep.pdf"}));
    // c was active as the last one opened. Once it is closed the kept tab takes over, although a
    // is still open too.
    EXPECT_EQ(activeName(), "keep.pdf");
    EXPECT_EQ(ui.saveQuestions.size(), 2);
    EXPECT_TRUE(tab(0)->isDirty());
}

TEST_F(WorkspaceModelTest, RecentFilesKeepTwelveNewestFirstAndAreStored) {
    QStringList files;
    // Thirteen files for twelve places: f1.pdf falls off the end.
    for (int i = 1; i <= 13; ++i) {
        files.append(pdfFile(QStringLiteral("f%1.pdf").arg(i)));
        workspace->open({files.constLast()});
    }
    QStringList expected;
    // Index 12 is f13.pdf and index 1 is f2.pdf, so the newest comes first and index 0 is left
    // out.
    for (int i = 12; i >= 1; --i) {
        expected.append(files.at(i));
    }
    EXPECT_EQ(workspace->recentFiles(), expected);

    // A listed file that is not open moves to the front without a second entry.
    workspace->close(tab(5)->id());
    // The clock has not moved since f6.pdf was first opened, so without this the request would be
    // ignored as a repeat.
    later();
    workspace->open({files.at(5)});
    // Taken out before it is put in front, so the expected list still has twelve entries.
    expected.removeAll(files.at(5));
    expected.prepend(files.at(5));
    EXPECT_EQ(workspace->recentFiles(), expected);
    EXPECT_EQ(settings->value(Settings::recentFiles), expected);

    // Read back by the next run.
    makeWorkspace();
    EXPECT_EQ(workspace->recentFiles(), expected);
}

TEST_F(WorkspaceModelTest, RecentFilesComeFromTheFormerKeyOnlyWhileOursHoldsNoList) {
    struct Case {
        const char* name;
        // No value means the key is not written. An empty list is written and counts as a list.
        std::optional<QStringList> ours;
        std::optional<QStringList> former;
        QStringList expected;
    };
    // An empty list under our key hides the former one; otherwise a cleared list would fill up
    // again with old files. Paths come back as they were stored: "/y/../z.pdf" is not shortened.
    const std::vector<Case> cases = {
        {"neither", std::nullopt, std::nullopt, {}},
        {"former only", std::nullopt, QStringList{"/x/old.pdf"}, {"/x/old.pdf"}},
        {"ours empty", QStringList{}, QStringList{"/x/old.pdf"}, {}},
        {"both", QStringList{"/y/new.pdf", "/y/../z.pdf"}, QStringList{"/x/old.pdf"}, {"/y/new.pdf", "/y/../z.pdf"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A file per case, so that keys written by an earlier case are not found.
        settings = std::make_unique<SettingsStore>(path(QStringLiteral("case%1.ini").arg(++n)));
        if (c.ours) {
            settings->setValue(Settings::recentFiles, *c.ours);
        }
        if (c.former) {
            settings->setValue(Settings::formerRecentFiles, *c.former);
        }
        makeWorkspace();
        EXPECT_EQ(workspace->recentFiles(), c.expected) << c.name;
    }
    // A value of another type counts as no list.
    settings = std::make_unique<SettingsStore>(path("typed.ini"));
    // Writes plain text under the list's key, which the list setting itself would not do.
    settings->setValue(StringSetting{"kestrin.recentFiles"}, "not a list");
    settings->setValue(Settings::formerRecentFiles, {"/x/old.pdf"});
    makeWorkspace();
    EXPECT_EQ(workspace->recentFiles(), QStringList{"/x/old.pdf"});
}

TEST_F(WorkspaceModelTest, SaveAsSuggestsTheFileNameOrTheDisplayNameWithPdf) {
    struct Case {
        QString file;        // empty: a new document
        QString displayName; // given to the tab
        QString suggested;
    };
    // The suffix is added only when the name does not end in it already, in capitals or not, so
    // "Plan.PDF" stays. A tab with a file suggests the file's name and not the display name it was
    // given.
    const std::vector<Case> cases = {
        {{}, "Untitled", "Untitled.pdf"},
        {{}, "Untitled 2", "Untitled 2.pdf"},
        {{}, "Plan.PDF", "Plan.PDF"},
        {"Drawing.PDF", "renamed", "Drawing.PDF"},
    };
    for (const Case& c : cases) {
        if (c.file.isEmpty()) {
            workspace->newDocument();
        } else {
            workspace->open({pdfFile(c.file)});
        }
        workspace->active()->setDisplayName(c.displayName);
        // Cancels the panel, so saveAs() returns false; only the suggested name matters here.
        ui.saveTargets = {std::nullopt};
        EXPECT_FALSE(workspace->saveAs(*workspace->active()));
        EXPECT_EQ(ui.suggestedNames.constLast(), c.suggested);
    }
}

TEST_F(WorkspaceModelTest, ShowAndCopyThePathOfATab) {
    const QString plan = pdfFile("plans/plan.pdf");
    workspace->open({plan});
    workspace->newDocument();
    workspace->showInFileManager(tab(0)->id());
    workspace->copyPath(tab(0)->id());
    EXPECT_EQ(ui.shownInFileManager, QStringList{plan});
    EXPECT_TRUE(ui.alerts.isEmpty());

    // The untitled tab has no path, so copying gives its display name instead. Nothing more
    // reaches the file manager, and the unknown ids copy nothing.
    workspace->showInFileManager(tab(1)->id());
    workspace->copyPath(tab(1)->id());
    workspace->showInFileManager(QUuid::createUuid());
    workspace->copyPath(QUuid::createUuid());
    EXPECT_EQ(ui.shownInFileManager, QStringList{plan});
    EXPECT_EQ(ui.copied, (QStringList{plan, "Untitled"}));
    EXPECT_EQ(ui.alerts, (QList<AlertText>{AlertText::notSavedToDiskYet(), AlertText::notSavedToDiskYet()}));
    EXPECT_EQ(ui.alerts.value(0).message, "Show in File Manager");
}

TEST_F(WorkspaceModelTest, WrittenMarkupsOfEveryKindOpenAgainEqual) {
    workspace->newDocument();
    DocumentSession& session = *tab(0);
    int serial = 0;
    for (MarkupKind kind : ostrel::allCases<MarkupKind>()) {
        // Counting the serial up gives each markup an id of its own, so the comparison after
        // reopening covers the ids as well.
        session.perform(ostrel::MarkupCommand::addMarkup(kestrin::testing::markupOn(kind, 0, ++serial)));
    }
    // A copy, because the session is gone once its tab is closed, and the reopened tab is compared
    // with it.
    const QList<ostrel::Markup> markups = session.state().markups;
    ASSERT_EQ(markups.size(), qsizetype(ostrel::allCases<MarkupKind>().size()));

    const QString target = path("all kinds.pdf");
    // A successful write does more than fill the file: the session becomes clean, takes over the
    // target's path and name, and the target enters the recent files.
    ASSERT_TRUE(workspace->write(session, target));
    EXPECT_FALSE(session.isDirty());
    EXPECT_EQ(session.url(), target);
    EXPECT_EQ(session.displayName(), "all kinds.pdf");
    EXPECT_EQ(workspace->recentFiles(), QStringList{target});
    workspace->close(session.id());
    ASSERT_TRUE(ui.saveQuestions.isEmpty());

    // Needs no later() first: writing to a path does not count as a request to open it.
    workspace->open({target});
    ASSERT_EQ(workspace->documents().size(), 1);
    EXPECT_EQ(tab(0)->state().markups, markups);
    EXPECT_TRUE(ui.alerts.isEmpty());
}

TEST_F(WorkspaceModelTest, SaveAsMovesTheTabAndKeepsTheOldPathInRecents) {
    const QString a = pdfFile("a.pdf");
    workspace->open({a});
    DocumentSession& session = *tab(0);
    makeDirty(session);
    const QByteArray original = pdftest::readFile(a);
    const QString moved = path("moved.pdf");
    ui.saveTargets = {moved};
    EXPECT_TRUE(workspace->saveAs(session));
    EXPECT_EQ(session.url(), moved);
    EXPECT_EQ(session.displayName(), "moved.pdf");
    EXPECT_FALSE(session.isDirty());
    // The new path goes in front and the old one stays, since a.pdf is still on disk with its old
    // content.
    EXPECT_EQ(workspace->recentFiles(), (QStringList{moved, a}));
    EXPECT_EQ(pdftest::readFile(a), original);

    // Saving the tab again writes the new file.
    makeDirty(session, 2);
    // The tab now belongs to moved.pdf, so this writes there without a panel. The only suggested
    // name is the one from saveAs() above.
    EXPECT_TRUE(workspace->save(session.id()));
    EXPECT_EQ(ui.suggestedNames, QStringList{"a.pdf"});
    std::optional<PdfDocument> reopened = PdfDocument::open(moved);
    ASSERT_TRUE(reopened);
    // Two markups: the one from before saveAs() and the one with serial 2 added after it.
    EXPECT_EQ(DocumentSession(*reopened, moved, "moved.pdf").state().markups.size(), 2);
    EXPECT_FALSE(workspace->save(QUuid::createUuid()));
}

// The folder cannot take the file: the alert, and the tab exactly as it was.
TEST_F(WorkspaceModelTest, AFailedWriteLosesNothing) {
    const QString a = pdfFile("locked/a.pdf");
    workspace->open({a});
    DocumentSession& session = *tab(0);
    makeDirty(session);
    const QList<ostrel::Markup> markups = session.state().markups;
    const QString lockedFolder = path("locked");
    const QByteArray original = pdftest::readFile(a);

    // Tries one target and checks that the failure changed nothing: the tab is still dirty, with
    // its path, name and markups, and the recent files are as before. It can be called several
    // times in a row because the session stays as it was.
    auto expectFailure = [&](const QString& target, const char* what) {
        ui.alerts.clear();
        EXPECT_FALSE(workspace->write(session, target)) << what;
        ASSERT_EQ(ui.alerts.size(), 1) << what;
        EXPECT_EQ(ui.alerts.at(0).message, "Could not save " + QFileInfo(target).fileName()) << what;
        EXPECT_EQ(ui.alerts.at(0).informative, "The PDF could not be written. The markups are still in this tab.");
        EXPECT_TRUE(session.isDirty()) << what;
        EXPECT_EQ(session.url(), a) << what;
        EXPECT_EQ(session.displayName(), "a.pdf") << what;
        EXPECT_EQ(session.state().markups, markups) << what;
        EXPECT_EQ(workspace->recentFiles(), QStringList{a}) << what;
    };

    expectFailure(path("no such folder/b.pdf"), "missing folder");
    // The target exists but is a folder, so it cannot be replaced by a file.
    expectFailure(path("locked"), "a folder as target");

    // Root ignores folder permissions; an immutable folder stands in for a read-only one.
    const bool root = ::geteuid() == 0;
    // Mode 0555 still allows listing and entering the folder but not creating or replacing files
    // in it. chattr does not work on all file systems, so its result decides whether the checks
    // below run.
    const bool readOnly = root ? QProcess::execute("chattr", {"+i", lockedFolder}) == 0
                               : ::chmod(QFile::encodeName(lockedFolder).constData(), 0555) == 0;
    if (readOnly) {
        expectFailure(a, "read-only folder, same file");
        expectFailure(path("locked/new.pdf"), "read-only folder, new file");
        // Hidden files are listed too, so a temporary file left behind by the failed writes would
        // show up here.
        EXPECT_EQ(QDir(lockedFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"a.pdf"});
        EXPECT_EQ(pdftest::readFile(a), original);
        // Has to be undone before the write below, and for the temporary folder to be deleted at
        // the end.
        if (root) {
            QProcess::execute("chattr", {"-i", lockedFolder});
        } else {
            ::chmod(QFile::encodeName(lockedFolder).constData(), 0755);
        }
    }

    // Nothing was lost: the next write succeeds with every markup.
    ASSERT_TRUE(workspace->write(session, a));
    std::optional<PdfDocument> reopened = PdfDocument::open(a);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(DocumentSession(*reopened, a, "a.pdf").state().markups, markups);
    // Comes last because GTEST_SKIP() leaves the test at once; the checks that do not need a
    // read-only folder have run by then.
    if (!readOnly) {
        GTEST_SKIP() << "could not make a read-only folder here";
    }
}

TEST_F(WorkspaceModelTest, UnreadableFilesAreReportedAndAddNothing) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    // Four ways to fail: text that is no PDF, no content at all, a PDF locked with a password, and
    // a folder with a PDF's name. Each has a name of its own, so none counts as a repeat of
    // another.
    const std::vector<Case> cases = {
        {"text.pdf", [](const QString& p) { pdftest::writeFile(p, "just some notes\n"); }},
        {"empty.pdf", [](const QString& p) { pdftest::writeFile(p, {}); }},
        {"locked.pdf", [](const QString& p) { pdftest::writeFile(p, pdftest::encryptedWithUserPassword()); }},
        {"folder.pdf", [](const QString& p) { QDir().mkpath(p); }},
    };
    for (const Case& c : cases) {
        const QString file = path(c.name);
        c.make(file);
        ui.alerts.clear();
        workspace->open({file});
        EXPECT_TRUE(workspace->documents().isEmpty()) << c.name;
        EXPECT_TRUE(workspace->recentFiles().isEmpty()) << c.name;
        EXPECT_EQ(ui.alerts, QList<AlertText>{AlertText::couldNotOpen(c.name)}) << c.name;
        // The request stays in the window: asked again at once, nothing new happens.
        workspace->open({file});
        EXPECT_EQ(ui.alerts.size(), 1) << c.name;
    }
    EXPECT_EQ(ui.alerts.at(0).informative, "The file is not a PDF Kestrin can read.");
}

// Files that cannot be opened at once, however many and however they come, are one alert:
// each by name with its reason, then how many more; the readable ones among them open.
TEST_F(WorkspaceModelTest, FilesThatCannotBeOpenedTogetherAreOneAlert) {
    const QString good = pdfFile("good.pdf");
    // Each missing file's own alert says it could not be found, with its path.
    const auto line = [&](int i) {
        const QString name = QStringLiteral("missing-%1.pdf").arg(i);
        return name + QStringLiteral(": ") + AlertText::couldNotFind(path(name)).informative;
    };
    // An empty list of lines means that only the first and last lines and their number are
    // checked.
    const struct {
        const char* name;
        int missing;
        QStringList lines;
    } cases[] = {
        {"two", 2, {line(0), line(1)}},
        {"thousands", 2000, {}},
    };
    for (const auto& c : cases) {
        makeWorkspace();
        ui.alerts.clear();
        QStringList paths;
        for (int i = 0; i < c.missing; ++i) {
            paths.append(path(QStringLiteral("missing-%1.pdf").arg(i)));
        }
        // The readable file goes second, so files fail both before and after it.
        paths.insert(1, good);
        QMimeData data;
        data.setUrls([&] {
            QList<QUrl> urls;
            for (const QString& p : std::as_const(paths)) {
                urls.append(QUrl::fromLocalFile(p));
            }
            return urls;
        }());
        // Accepting the drop says nothing about whether its files can be opened.
        ASSERT_TRUE(workspace->acceptDrop(data)) << c.name;
        runPostedWork();
        EXPECT_EQ(tabNames(), QStringList{"good.pdf"}) << c.name;
        ASSERT_EQ(ui.alerts.size(), 1) << c.name;
        EXPECT_EQ(ui.alerts.front().message, QStringLiteral("Could not open %1 files").arg(c.missing)) << c.name;
        const QStringList lines = ui.alerts.front().informative.split('\n');
        if (!c.lines.isEmpty()) {
            EXPECT_EQ(lines, c.lines) << c.name;
        } else {
            // Eight files by name and one closing line: of 2000 missing files the last line counts
            // 1992 more.
            ASSERT_EQ(lines.size(), 9) << c.name;
            EXPECT_EQ(lines.front(), line(0));
            EXPECT_EQ(lines.back(), QStringLiteral("and %1 more.").arg(c.missing - 8)) << c.name;
        }
        later();
    }
}

namespace {

// The time this thread has run, in microseconds.
qint64 threadCpuMicroseconds() {
    // Time spent waiting is not counted, so this tells work on the thread from a busy machine.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, 2 s and 500,000 ns give 2,000,500 microseconds.
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Ticks of a 1 ms timer on the main thread while it watches: the longest wall-clock gap between
// two, and the longest time the thread itself worked in one.
class TickWatch {
  public:
    // The clock and the work counter are read just before the timer starts, so the first tick
    // measures from here.
    TickWatch() {
        m_timer.setInterval(1);
        // The handler holds a pointer to this object, so a watch must stay where it was made and
        // not be copied. The timer is a member and ends with it.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            tick();
            ++ticks;
        });
        m_clock.start();
        m_lastWork = threadCpuMicroseconds();
        m_timer.start();
    }
    void stop() {
        // Counts the stretch since the last timer event as well. If the loop stood still until
        // now, that whole time shows up as one gap.
        tick();
        m_timer.stop();
        std::printf("took %lld ms, %d ticks, longest gap %lld ms, longest work %lld us\n",
                    (long long)m_clock.elapsed(), ticks, (long long)longestGap, (long long)longestWork);
    }

    // Counts timer events only, not the closing tick in stop(), so zero means the event loop never
    // ran.
    int ticks = 0;
    qint64 longestGap = 0;
    qint64 longestWork = 0;

  private:
    // Keeps the longest stretch since the tick before. Ticks at 5 ms and 45 ms make a gap of 40
    // ms, while the work in it may be far less if the thread only waited.
    void tick() {
        const qint64 now = m_clock.elapsed();
        const qint64 work = threadCpuMicroseconds();
        longestGap = std::max(longestGap, now - m_last);
        longestWork = std::max(longestWork, work - m_lastWork);
        m_last = now;
        m_lastWork = work;
    }
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_lastWork = 0;
};

} // namespace

// A large file that only begins like a PDF keeps MuPDF busy for a while: it is read off the main
// thread, whose event loop keeps answering a 1 ms timer meanwhile, and then reported. From the
// call to the alert the main thread itself never works 16 ms between two ticks. The bound on
// the ticks' wall-clock gap is generous: a loaded machine keeps even an idle loop waiting that
// long. Before, the loop stood still for the whole reading.
TEST_F(WorkspaceModelTest, ALargeBrokenFileIsReadWhileTheEventLoopGoesOn) {
    const QString big = path("big.pdf");
    // 256 shifted by 20 bits is 268,435,456 bytes, or 256 MiB.
    ASSERT_TRUE(pdftest::writeLargeBrokenPdf(big, qint64(256) << 20));
    TickWatch watch;
    // Returns only once the file has been read and reported, so the alert can be checked right
    // after it, although timer events are handled in the meantime.
    workspace->open({big});
    watch.stop();
    EXPECT_TRUE(workspace->documents().isEmpty());
    EXPECT_EQ(ui.alerts, QList<AlertText>{AlertText::couldNotOpen("big.pdf")});
    EXPECT_GT(watch.ticks, 0);
    // Microseconds, so this is the 16 ms limit; the gap below is in milliseconds.
    EXPECT_LT(watch.longestWork, 16000);
    EXPECT_LT(watch.longestGap, 100);
}

// Thousands of annotations are taken in on the reading thread too: while the file opens, the
// main thread never works 16 ms between two ticks of a 1 ms timer, and the tab holds every
// markup, in the order a session made from the file at once holds them. Before, every page's
// annotations were read into markups on the main thread once the file was read.
TEST_F(WorkspaceModelTest, AFileOfManyMarkupsIsTakenInWhileTheEventLoopGoesOn) {
    // Another program's squares and markups saved before, on every page.
    constexpr int pages = 8;
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer the main thread's share of the open, putting the finished markups
    // in place, takes three times as long: a quarter of them keeps to the bound, and taking them
    // in on the main thread would still break it.
    constexpr int perPage = 40;
#else
    // On 8 pages this makes 1200 squares and as many markups of our own, 2400 in the opened tab.
    constexpr int perPage = 150;
#endif
    std::vector<QByteArray> annots(pages);
    std::vector<QByteArray> squares;
    for (int p = 0; p < pages; ++p) {
        annots[p] = "[";
        for (int i = 0; i < perPage; ++i) {
            // The size is read before the square is added, so the number belongs to the square
            // pushed next. With 8 pages the first is object 11 and the second 12; this has to
            // agree with how pagesWithAnnotations() numbers its objects.
            annots[p] += QByteArray::number(3 + pages + int(squares.size())) + " 0 R ";
            // Each square starts 3 units to the right of the one before, so their positions tell
            // them apart when the lists are compared.
            squares.push_back("<< /Type /Annot /Subtype /Square /Rect [" + QByteArray::number(20 + i * 3) +
                              " 100 " + QByteArray::number(30 + i * 3) +
                              " 200] /C [1 0 0] /T (Other) "
                              "/CreationDate (D:20240101000000Z) /M (D:20240101000000Z) >>");
        }
        annots[p] += "]";
    }
    auto source = kestrin::testing::sessionOf(kestrin::testing::pagesWithAnnotations(pages, annots, squares));
    std::vector<ostrel::MarkupCommand> adds;
    for (int i = 0; i < pages * perPage; ++i) {
        // The remainder deals the markups out to the pages in turn, and i as the serial gives each
        // its own id. The last check below builds the same markups again to find those ids.
        adds.push_back(ostrel::MarkupCommand::addMarkup(
            kestrin::testing::markupOn(MarkupKind::rectangle, i % pages, i)));
    }
    // One grouped command, so the source session does not perform 1200 separate edits.
    source->perform(ostrel::MarkupCommand::group(std::move(adds)));
    // Has to come before the save, so that the session's markups are in the PDF that is written.
    // No value means it succeeded.
    ASSERT_EQ(source->prepareForSave(), std::nullopt);
    const QString file = path("many.pdf");
    ASSERT_TRUE(source->pdfDocument().save(file));
    // Dropped before the watch starts, so that tearing it down is not measured.
    source.reset();

    TickWatch watch;
    workspace->open({file});
    watch.stop();
    ASSERT_EQ(tabNames(), QStringList{"many.pdf"});
    EXPECT_GT(watch.ticks, 0);
    EXPECT_LT(watch.longestWork, 16000);

    // Another program's annotations have no ids of their own: they are told apart by the rest.
    const auto withoutIds = [](QList<ostrel::Markup> markups) {
        // Works on the list passed by value, so the tab's own markups keep their ids.
        for (ostrel::Markup& m : markups) {
            m.id = QUuid();
        }
        return markups;
    };
    std::optional<PdfDocument> again = PdfDocument::open(file);
    ASSERT_TRUE(again);
    // The reference: a session made from the same file directly, on this thread and in one go.
    const DocumentSession atOnce(*again, file, "many.pdf");
    const QList<ostrel::Markup>& opened = tab(0)->state().markups;
    // Twice the number, because each page holds the other program's squares and our own markups.
    ASSERT_EQ(opened.size(), 2 * pages * perPage);
    EXPECT_EQ(withoutIds(opened), withoutIds(atOnce.state().markups));
    // A set drops duplicates, so equal sizes mean that no two markups share an id, not even those
    // that had none in the file.
    QSet<QUuid> ids;
    for (const ostrel::Markup& m : opened) {
        ids.insert(m.id);
    }
    EXPECT_EQ(ids.size(), opened.size());
    for (int i = 0; i < pages * perPage; ++i) {
        // Our own markups have to come back with the ids they were saved with.
        EXPECT_TRUE(ids.contains(kestrin::testing::markupOn(MarkupKind::rectangle, i % pages, i).id)) << i;
    }
    // Taking in the markups is not an edit: the tab is clean and there is nothing to undo.
    EXPECT_FALSE(tab(0)->isDirty());
    EXPECT_FALSE(tab(0)->canUndo());
}

TEST_F(WorkspaceModelTest, OpenPanelOpensTheChosenFilesInOrder) {
    const QString a = pdfFile("a.pdf");
    const QString b = pdfFile("b.pdf");
    // The answers to two calls: two files, not in alphabetical order, then an empty list for a
    // cancelled panel.
    ui.openChoices = {{b, a}, {}};
    workspace->openPanel();
    EXPECT_EQ(tabNames(), (QStringList{"b.pdf", "a.pdf"}));
    EXPECT_EQ(activeName(), "a.pdf");
    workspace->openPanel(); // cancelled
    EXPECT_EQ(workspace->documents().size(), 2);
}

// A file that is gone is reported by its path, whether asked for by name or from the recent
// files, and leaves the recent files.
TEST_F(WorkspaceModelTest, AMissingFileIsReportedAsNotFoundAndLeavesTheRecentFiles) {
    const QString kept = pdfFile("kept.pdf");
    const QString gone = pdfFile("plans/gone.pdf");
    const QString dangling = path("dangling.pdf");
    // A link whose target does not exist. The link itself is there, but it has to be treated as a
    // missing file.
    ASSERT_TRUE(QFile::link(path("nowhere.pdf"), dangling));
    // Opened and closed again, so both are in the recent files and no tab holds them.
    for (const QString& file : {gone, kept}) {
        workspace->open({file});
        workspace->close(workspace->active()->id());
    }
    ASSERT_EQ(workspace->recentFiles(), (QStringList{kept, gone}));
    ASSERT_TRUE(QFile::remove(gone));
    // gone.pdf was asked for at this same clock time, so without this the request below would be
    // dropped as a repeat and not reported.
    later();

    QSignalSpy recentChanges(workspace.get(), &WorkspaceModel::recentFilesChanged);
    for (const QString& missing : {gone, dangling, path("no/such.pdf")}) {
        ui.alerts.clear();
        workspace->open({missing});
        EXPECT_EQ(ui.alerts, QList<AlertText>{AlertText::couldNotFind(missing)});
        EXPECT_TRUE(workspace->documents().isEmpty());
    }
    EXPECT_EQ(AlertText::couldNotFind(gone).message, "Could not open gone.pdf");
    EXPECT_EQ(AlertText::couldNotFind(gone).informative, "The file “" + gone + "” could not be found.");
    EXPECT_EQ(workspace->recentFiles(), QStringList{kept});
    // Only gone.pdf was in the list, so the other two missing files change nothing and send no
    // signal.
    EXPECT_EQ(recentChanges.count(), 1);
    EXPECT_EQ(settings->value(Settings::recentFiles), QStringList{kept});
}

// Dropped PDF data has no file: it opens untitled, Save asks where, and nothing is left in the
// temporary folder.
TEST_F(WorkspaceModelTest, DroppedPdfDataOpensUntitledAndSaveAsksWhere) {
    const QByteArray savedTemp = qgetenv("TMPDIR");
    QDir().mkpath(path("tmp"));
    qputenv("TMPDIR", QFile::encodeName(path("tmp")));
    // Runs on each way out of the test, also when an ASSERT returns early, so later tests do not
    // get a folder that has been deleted.
    const auto restoreTemp = qScopeGuard([&] {
        if (savedTemp.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", savedTemp);
        }
    });
    // Everything below looks into the temporary folder, so it stops here if Qt does not use the
    // new one.
    ASSERT_EQ(QDir::tempPath(), path("tmp"));
    // Empty, since the folder was only just made.
    const QStringList tempBefore;
    const QByteArray pdf = kestrin::testing::pagesWithAnnotations(1);
    for (int drop = 0; drop < 2; ++drop) {
        QMimeData data;
        data.setData("application/pdf", pdf);
        EXPECT_TRUE(workspace->acceptDrop(data));
        // The loop counter is the number of tabs from the drops before: none the first time and
        // one the second.
        EXPECT_EQ(workspace->documents().size(), drop) << "opens only after the drop returns";
        runPostedWork();
        later();
    }
    // Dropped data has no path by which to recognise it, so the same content twice gives two tabs
    // with the same name.
    ASSERT_EQ(tabNames(), (QStringList{"Dropped.pdf", "Dropped.pdf"}));
    EXPECT_EQ(tab(0)->url(), std::nullopt);
    EXPECT_EQ(tab(1)->url(), std::nullopt);
    EXPECT_EQ(workspace->active(), tab(1));
    EXPECT_EQ(QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), tempBefore);

    makeDirty(*tab(0));
    ui.saveTargets = {path("kept.pdf")};
    // There is no path yet, so save() goes through the save panel and suggests the tab's name as
    // it is.
    EXPECT_TRUE(workspace->save(tab(0)->id()));
    EXPECT_EQ(ui.suggestedNames, QStringList{"Dropped.pdf"});
    EXPECT_EQ(tab(0)->url(), path("kept.pdf"));
    std::optional<PdfDocument> saved = PdfDocument::open(path("kept.pdf"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(DocumentSession(*saved, path("kept.pdf"), "a").state().markups.size(), 1);

    // A drop that is no PDF is reported under the name it would have had.
    QMimeData broken;
    broken.setData("application/pdf", "not a pdf");
    // Accepted all the same: the drop is judged by its type, and the content is read only later,
    // in the posted work.
    EXPECT_TRUE(workspace->acceptDrop(broken));
    runPostedWork();
    EXPECT_EQ(ui.alerts, QList<AlertText>{AlertText::couldNotOpen("Dropped.pdf")});
    EXPECT_EQ(workspace->documents().size(), 2);
    EXPECT_EQ(QDir::temp().entryList(QDir::AllEntries | QDir::NoDotAndDotDot), tempBefore);
}

TEST_F(WorkspaceModelTest, DroppedFilesOpenWhenTheyEndInPdf) {
    const QString plan = pdfFile("plan.PDF");
    const QString notes = path("notes.txt");
    pdftest::writeFile(notes, "notes");

    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool withPdfData;
        bool accepted;
        QStringList tabs;
    };
    // A drop with a local file is accepted even if it is no PDF, and the file is then left out
    // without an alert. A web address or an empty drop is refused. When a drop brings a file and
    // PDF data, only the file opens.
    const std::vector<Case> cases = {
        {"plan.PDF", {QUrl::fromLocalFile(plan)}, false, true, {"plan.PDF"}},
        {"file URL and PDF data", {QUrl::fromLocalFile(plan)}, true, true, {"plan.PDF"}},
        {"notes.txt", {QUrl::fromLocalFile(notes)}, false, true, {}},
        {"notes.txt and plan.PDF", {QUrl::fromLocalFile(notes), QUrl::fromLocalFile(plan)}, false, true, {"plan.PDF"}},
        {"a web address", {QUrl("https://example.com/plan.pdf")}, false, false, {}},
        {"nothing", {}, false, false, {}},
    };
    for (const Case& c : cases) {
        makeWorkspace();
        QMimeData data;
        data.setUrls(c.urls);
        if (c.withPdfData) {
            // Two pages, unlike the one-page plan.PDF. If the data were used as well, there would
            // be a second tab.
            data.setData("application/pdf", kestrin::testing::pagesWithAnnotations(2));
        }
        EXPECT_EQ(workspace->acceptDrop(data), c.accepted) << c.name;
        // Nothing may open during the drop itself, only in the posted work that follows.
        EXPECT_TRUE(workspace->documents().isEmpty()) << c.name;
        runPostedWork();
        EXPECT_EQ(tabNames(), c.tabs) << c.name;
        if (!c.tabs.isEmpty()) {
            EXPECT_EQ(tab(0)->url(), plan) << c.name;
        }
        // Several cases drop the same plan.PDF; the clock moves on so they are not requests at the
        // same moment.
        later();
    }
    EXPECT_TRUE(ui.alerts.isEmpty());
}

// A view showing some page at some zoom; the page may lie outside the document.
class ShownView : public QObject, public PdfViewPort {
public:
    // No value stands for a view that has no current page. The tests set it freely, also to
    // numbers the document does not have.
    std::optional<int> page;
    double scale = 1;
    bool autoScale = true;
    // Leaving a tab only reads the view's page and zoom, so this call and the next two have
    // nothing to do.
    void requestRedraw() override {}
    void relayoutDocument() override {}
    void goToPageNow(int) override {}
    std::optional<int> currentPageIndex() const override { return page; }
    double scaleFactor() const override { return scale; }
    bool autoScales() const override { return autoScale; }
    QObject* viewObject() override { return this; }
};

// Leaving a tab records its view's page and zoom; a page the document lacks keeps the session's.
TEST_F(WorkspaceModelTest, SwitchingTabsRecordsTheLeavingView) {
    struct Case {
        std::optional<int> page;
        int expectedPage;
    };
    const QString three = path("three.pdf");
    ASSERT_TRUE(pdftest::writeFile(three, kestrin::testing::pagesWithAnnotations(3)));
    // The file has pages 0 to 2, so 2 is the last valid one. No page, 3 and -1 are not taken over,
    // and the session keeps its page 0. The zoom is recorded in all four cases.
    for (const Case& c : {Case{2, 2}, Case{std::nullopt, 0}, Case{3, 0}, Case{-1, 0}}) {
        makeWorkspace();
        later();
        workspace->open({three});
        // A second tab to switch to. It is active now, so the view below is attached to a tab in
        // the background.
        workspace->newDocument();
        DocumentSession& leaving = *tab(0);
        ShownView view;
        view.page = c.page;
        view.scale = 1.5;
        view.autoScale = false;
        leaving.attachPDFView(&view);
        // The tab has to be active before it can be left: the recording happens in the next call.
        workspace->activate(tab(0)->id());
        workspace->activate(tab(1)->id()); // leaves the file's tab
        EXPECT_EQ(leaving.savedScale(), 1.5);
        EXPECT_FALSE(leaving.savedAutoScales());
        EXPECT_EQ(leaving.currentPageIndex(), c.expectedPage) << c.page.value_or(-99);
        // A scale of 1.5 is 150 percent.
        EXPECT_EQ(leaving.zoomPercent(), 150);
        EXPECT_EQ(tab(1)->savedScale(), std::nullopt) << "a tab without view records nothing";
        // The view is a local that ends with this round while the session lives on in the
        // workspace, so it is detached first.
        leaving.attachPDFView(nullptr);
    }
}

} // namespace
