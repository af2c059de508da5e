/*
 * Checks how the controller orders the window being shown, files arriving and the program
 * quitting. Files that arrive early wait as pending paths; the first windowShown runs the launch
 * step, which opens the stored session and then those files, and later files open directly.
 */
#include "LaunchFixture.h"

#include "workspace/AppController.h"

using namespace kestrin;

namespace {

class AppControllerTest : public LaunchFixture {};

TEST_F(AppControllerTest, TheLaunchStepRunsOnceWhateverComesFirst) {
    struct Case {
        const char* name;
        QStringList events; // "shown", or a file name received
        QStringList tabs;
    };
    const std::vector<Case> cases = {
        {"shown alone", {"shown"}, {"stored.pdf"}},
        {"shown twice", {"shown", "shown"}, {"stored.pdf"}},
        {"files before the window", {"a.pdf", "b.pdf", "shown"}, {"stored.pdf", "a.pdf", "b.pdf"}},
        {"a stored file asked for", {"stored.pdf", "a.pdf", "shown"}, {"stored.pdf", "a.pdf"}},
        {"files after the window", {"shown", "a.pdf", "shown", "b.pdf"}, {"stored.pdf", "a.pdf", "b.pdf"}},
        {"before and after", {"a.pdf", "shown", "b.pdf", "shown"}, {"stored.pdf", "a.pdf", "b.pdf"}},
    };
    const QString stored = pdfFile("stored.pdf");
    pdfFile("a.pdf");
    pdfFile("b.pdf");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from one stored file with a new workspace and controller, so the launch
        // step can run again.
        settingsStore->setValue(Settings::openSessionPaths, {stored});
        makeWorkspace();
        AppController controller;
        for (const QString& event : test.events) {
            if (event == "shown") {
                controller.windowShown(*workspace);
            } else {
                controller.filesReceived({path(event)});
            }
        }
        EXPECT_TRUE(controller.didRunLaunchStep());
        EXPECT_TRUE(controller.pendingPaths().isEmpty());
        EXPECT_EQ(tabNames(), test.tabs);
        // The last tab is the active one, so a requested file ends up in front of the restored
        // one.
        EXPECT_EQ(activeName(), test.tabs.last());
        EXPECT_EQ(storedSession().size(), test.tabs.size());
    }
    EXPECT_TRUE(ui.alerts.isEmpty());
}

TEST_F(AppControllerTest, FilesWaitForTheWindowAndTheListIsStoredAtQuit) {
    const QString a = pdfFile("a.pdf");
    AppController controller;
    controller.filesReceived({a});
    controller.aboutToQuit(); // no workspace yet: nothing to store
    // Quitting early neither uses up the launch step nor drops the waiting file.
    EXPECT_FALSE(controller.didRunLaunchStep());
    EXPECT_EQ(controller.pendingPaths(), QStringList({a}));
    EXPECT_TRUE(workspace->documents().isEmpty());

    controller.windowShown(*workspace);
    EXPECT_EQ(tabNames(), QStringList({"a.pdf"}));
    // Emptied first, so the list read back below can only have been written by aboutToQuit().
    settingsStore->setValue(Settings::openSessionPaths, {});
    controller.aboutToQuit();
    EXPECT_EQ(storedSession(), QStringList({a}));
}

} // namespace
