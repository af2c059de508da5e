/*
 * Drives a workspace through its launch step and checks which stored files come back as tabs,
 * which ones are reported and what the stored session list holds afterwards. A test puts paths in
 * the list with store(), passes the files named at launch to finishLaunch(), then compares tabs,
 * alerts, log and list. Whatever a workspace takes in as it is made, such as the restore switch or
 * a saved tools file, has to be in place before makeWorkspace(). The later tests cover quitting,
 * which asks about unsaved tabs and leaves the tabs open.
 */
#include "LaunchFixture.h"

#include <QSettings>

using namespace kestrin;

namespace {

class WorkspaceLaunchTest : public LaunchFixture {
  protected:
    QString a, b, c;

    // gtest calls only the most derived SetUp(), so the base one has to be called by hand, and
    // first, before the files are made.
    void SetUp() override {
        LaunchFixture::SetUp();
        a = pdfFile("a.pdf");
        b = pdfFile("b.pdf");
        c = pdfFile("c.pdf");
    }

    // Goes straight to the settings, past the workspace, and so stands for what the last run left.
    // Tests call it on a workspace that already exists, which works because the list is read in
    // finishLaunch() and not at construction.
    void store(const QStringList& paths) { settingsStore->setValue(Settings::openSessionPaths, paths); }
};

const QString skippedLine = QStringLiteral("Session restore skipped (KESTRIN_NO_RESTORE)");

// A variable that says yes skips the restore whatever the arguments are. One that says 0 or no
// does not force a restore, it only hands the decision on to the arguments.
TEST_F(WorkspaceLaunchTest, TheRestoreSwitchDecidesWhetherTheLastRunComesBack) {
    struct Case {
        const char* name;
        // No value means the variable is not set at all.
        std::optional<QString> variable;
        QStringList switches;
        bool skips;
    };
    const QString off = QStringLiteral("-KestrinNoRestore");
    // Blanks around the variable do not matter, so "  YES\n" skips. The switch skips on its own
    // when it comes last; otherwise the next argument is read as its value, so "1" skips while
    // "NO" and even "-other" do not.
    const std::vector<Case> cases = {
        {"nothing set", std::nullopt, {}, false},
        {"YES with blanks", QStringLiteral("  YES\n"), {}, true},
        {"True", QStringLiteral("True"), {}, true},
        {"0 leaves it to the arguments", QStringLiteral("0"), {off}, true},
        {"no leaves it to the arguments", QStringLiteral("no"), {}, false},
        {"switch last", std::nullopt, {off}, true},
        {"switch then NO", std::nullopt, {off, QStringLiteral("NO")}, false},
        {"switch then another switch", std::nullopt, {off, QStringLiteral("-other")}, false},
        {"switch then 1", std::nullopt, {off, QStringLiteral("1")}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Without this the second skipping case would find two lines in the log, and a restoring
        // case would not find it empty.
        QFile::remove(path("XDG_STATE_HOME") + "/Kestrin/Kestrin.log");
        // A restoring case leaves a and b in the list, so it is set back to a alone each time.
        store({a});
        noRestoreVariable = test.variable;
        arguments = QStringList{QStringLiteral("kestrin")} + test.switches;
        makeWorkspace();

        // b plays the file named on the command line. It opens whether or not the restore is
        // skipped, and after the restored a.
        workspace->finishLaunch({b});

        if (test.skips) {
            EXPECT_EQ(tabNames(), QStringList({"b.pdf"}));
            EXPECT_EQ(logText().count(skippedLine), 1);
            // Neither the launch step nor later changes touch the stored list.
            workspace->open({c});
            workspace->close(workspace->documents().first()->id());
            EXPECT_EQ(storedSession(), QStringList({a}));
        } else {
            EXPECT_EQ(tabNames(), QStringList({"a.pdf", "b.pdf"}));
            EXPECT_EQ(logText(), QString());
            EXPECT_EQ(storedSession(), QStringList({a, b}));
        }
        EXPECT_TRUE(ui.alerts.isEmpty());
    }
}

// A file gone since is reported by its path and leaves the stored list.
TEST_F(WorkspaceLaunchTest, StoredFilesComeBackInOrderWithoutTheOnesGoneSince) {
    store({a, b, c});
    // Removed only after it was stored, so the list names a file that existed in the last run.
    QFile::remove(b);
    workspace->finishLaunch({});
    EXPECT_EQ(tabNames(), QStringList({"a.pdf", "c.pdf"}));
    EXPECT_EQ(activeName(), "c.pdf");
    EXPECT_EQ(storedSession(), QStringList({a, c}));
    EXPECT_EQ(ui.alerts, QList<AlertText>{AlertText::couldNotFind(b)});
}

// The launch files win over the stored order: a loses its first place and opens after b and c, so
// it ends up active.
TEST_F(WorkspaceLaunchTest, ALaunchFileAlsoStoredOpensOnceLastAndActive) {
    store({a, b, c});
    // Another spelling of a. Comparing the paths as plain text would open the file twice.
    const QString roundabout = path("sub/../a.pdf");
    workspace->finishLaunch({roundabout, a});
    EXPECT_EQ(tabNames(), QStringList({"b.pdf", "c.pdf", "a.pdf"}));
    EXPECT_EQ(activeName(), "a.pdf");
    EXPECT_EQ(storedSession(), QStringList({b, c, a}));
}

TEST_F(WorkspaceLaunchTest, AStoredFileThatIsNoPdfIsReportedAndLeavesTheList) {
    // This file exists but cannot be read, so the alert is the one for opening, by name, and not
    // the one for a missing file, by path.
    const QString broken = path("broken.pdf");
    ASSERT_TRUE(pdftest::writeFile(broken, "not a pdf"));
    store({broken, a});
    workspace->finishLaunch({});
    EXPECT_EQ(tabNames(), QStringList({"a.pdf"}));
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_EQ(ui.alerts.first(), AlertText::couldNotOpen("broken.pdf"));
    EXPECT_EQ(storedSession(), QStringList({a}));
}

TEST_F(WorkspaceLaunchTest, StoredFilesThatAreNoPdfsAreReportedInOneAlert) {
    QStringList stored;
    for (const char* name : {"broken-1.pdf", "broken-2.pdf", "broken-3.pdf"}) {
        ASSERT_TRUE(pdftest::writeFile(path(name), "not a pdf"));
        stored.append(path(name));
    }
    // The order becomes broken-1, a, broken-2, broken-3, so the readable file has failures on both
    // sides and must still open.
    stored.insert(1, a);
    store(stored);
    workspace->finishLaunch({});
    EXPECT_EQ(tabNames(), QStringList({"a.pdf"}));
    ASSERT_EQ(ui.alerts.size(), 1);
    EXPECT_EQ(ui.alerts.first().message, "Could not open 3 files");
    // Once for each broken file: a name left out or repeated would change the count.
    EXPECT_EQ(ui.alerts.first().informative.count("broken-"), 3);
    EXPECT_EQ(storedSession(), QStringList({a}));
}

// Saved tools that cannot be read are told once, at start, naming where the file was kept.
TEST_F(WorkspaceLaunchTest, UnreadableSavedToolsAreToldAtStart) {
    QDir().mkpath(path("XDG_DATA_HOME/Kestrin"));
    // The JSON stops in the middle of a tool, so it cannot be parsed.
    ASSERT_TRUE(pdftest::writeFile(path("XDG_DATA_HOME/Kestrin/gearbin.json"), "{\"tools\": [{\"kind\""));
    // The fixture's workspace started before this file was there, so a new one has to read it.
    makeWorkspace();
    workspace->finishLaunch({});
    const QString kept = path("XDG_DATA_HOME/Kestrin/gearbin.json.bak");
    EXPECT_EQ(ui.alerts, QList<AlertText>{AlertText::savedToolsUnreadable(kept)});
    EXPECT_EQ(workspace->gearbin(), ostrel::Gearbin::defaults());
    EXPECT_TRUE(logText().contains(kept));
}

TEST_F(WorkspaceLaunchTest, AStoredListOfTheWrongTypeReadsAsNone) {
    {
        // The block ends before the store is opened, because QSettings writes its values at the
        // latest when it is destroyed.
        QSettings raw(path("Kestrin.ini"), QSettings::IniFormat);
        raw.setValue("kestrin.openSessionURLs", 42);
    }
    settingsStore = std::make_unique<SettingsStore>(path("Kestrin.ini"));
    makeWorkspace();
    // 42 is no list, so nothing is restored. The launch file still opens, and the list is then
    // written anew from the tabs.
    workspace->finishLaunch({b});
    EXPECT_EQ(tabNames(), QStringList({"b.pdf"}));
    EXPECT_EQ(storedSession(), QStringList({b}));
}

TEST_F(WorkspaceLaunchTest, OnlyTheFirstLaunchStepRestores) {
    store({a});
    workspace->open({b}); // before the launch step: the last run's list stays
    EXPECT_EQ(storedSession(), QStringList({a}));

    // The restored a goes behind the tab that was already open, and from now on the list follows
    // the tabs.
    workspace->finishLaunch({});
    EXPECT_EQ(tabNames(), QStringList({"b.pdf", "a.pdf"}));
    EXPECT_EQ(storedSession(), QStringList({b, a}));

    workspace->close(workspace->documents().first()->id());
    EXPECT_EQ(storedSession(), QStringList({a}));
    // b is put in the list behind the workspace's back. The second launch step must not bring it
    // back: it opens c and overwrites the list with a and c.
    store({b});
    workspace->finishLaunch({c});
    EXPECT_EQ(tabNames(), QStringList({"a.pdf", "c.pdf"}));
    EXPECT_EQ(storedSession(), QStringList({a, c}));
    EXPECT_EQ(logText(), QString());
}

TEST_F(WorkspaceLaunchTest, UntitledTabsAreNeverStoredUntilTheyAreSaved) {
    workspace->finishLaunch({});
    workspace->newDocument();
    workspace->open({a});
    EXPECT_EQ(storedSession(), QStringList({a}));

    DocumentSession* untitled = workspace->documents().first();
    makeDirty(*untitled);
    ui.saveChoices = {SaveChoice::save};
    ui.saveTargets = {path("named.pdf")};
    // Saving gives the untitled tab a path, so it enters the list at its place in the tab order,
    // before a.
    EXPECT_TRUE(workspace->confirmCloseAllForQuit());
    EXPECT_EQ(storedSession(), QStringList({path("named.pdf"), a}));
}

TEST_F(WorkspaceLaunchTest, QuitAsksAboutEachUnsavedTabInFrontUntilOneKeepsTheProgram) {
    struct Case {
        const char* name;
        QList<SaveChoice> answers;
        bool mayQuit;
        int questions;
        QString activeAfter;
        bool firstDirtyAfter;
    };
    // a and c are dirty and b is clean, so there are at most two questions. Don't Save leaves the
    // tab dirty, which is why a is still dirty in the third case although its question was
    // answered.
    const std::vector<Case> cases = {
        {"Cancel on the first asks no more", {SaveChoice::cancel}, false, 1, "a.pdf", true},
        {"Save then Don't Save", {SaveChoice::save, SaveChoice::dontSave}, true, 2, "c.pdf", false},
        {"Don't Save then Cancel", {SaveChoice::dontSave, SaveChoice::cancel}, false, 2, "c.pdf", true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Assigned in place, since the workspace works with this very object. Answers and
        // questions of the case before are gone.
        ui = FakeUiServices();
        makeWorkspace();
        // From the second case on this already restores a, b and c from the list of the case
        // before, and the open() below adds no second copies.
        workspace->finishLaunch({});
        workspace->open({a, b, c});
        makeDirty(*workspace->documents().at(0));
        makeDirty(*workspace->documents().at(2));
        // The clean tab is in front, so a change of the active tab shows that the question brought
        // its tab forward.
        workspace->activate(workspace->documents().at(1)->id());
        ui.saveChoices = test.answers;

        EXPECT_EQ(workspace->confirmCloseAllForQuit(), test.mayQuit);
        EXPECT_EQ(ui.saveQuestions.size(), test.questions);
        EXPECT_EQ(ui.saveQuestions.first(), AlertText::saveChanges("a.pdf"));
        EXPECT_EQ(activeName(), test.activeAfter);
        EXPECT_EQ(workspace->documents().at(0)->isDirty(), test.firstDirtyAfter);
        // c is dirty in all three cases: it is not reached, not saved or cancelled.
        EXPECT_TRUE(workspace->documents().at(2)->isDirty());
        EXPECT_EQ(workspace->documents().size(), 3); // no tab is closed
        EXPECT_EQ(storedSession(), QStringList({a, b, c}));
        // The second case saves a markup into a.pdf, so the tabs are dropped and the files made
        // again for the next case.
        workspace.reset();
        for (const QString& file : {a, b, c}) {
            pdfFile(QFileInfo(file).fileName());
        }
    }
}

// A new untitled tab without changes counts as clean: it is not asked about, and having no path it
// is not stored either.
TEST_F(WorkspaceLaunchTest, QuitWithCleanTabsAsksNothing) {
    workspace->finishLaunch({a, b});
    workspace->newDocument();
    EXPECT_TRUE(workspace->confirmCloseAllForQuit());
    EXPECT_TRUE(ui.saveQuestions.isEmpty());
    EXPECT_EQ(storedSession(), QStringList({a, b}));
}

} // namespace
