#include "LaunchFixture.h"

#include <QDir>

using namespace kestrin;

namespace {

class WorkspacePanelFoldersTest : public LaunchFixture {
  protected:
    QString plans, out;

    void SetUp() override {
        LaunchFixture::SetUp();
        ASSERT_TRUE(QDir(folder.path()).mkpath("plans"));
        ASSERT_TRUE(QDir(folder.path()).mkpath("out"));
        plans = QFileInfo(path("plans")).absoluteFilePath();
        out = QFileInfo(path("out")).absoluteFilePath();
    }

    QString lastPanelFolder() const { return ui.panelFolders.isEmpty() ? QString() : ui.panelFolders.last(); }
};

TEST_F(WorkspacePanelFoldersTest, PanelsStartInTheTabsFolderElseTheLastOneChosenKeptBetweenRuns) {
    const QString plan = pdfFile("plans/a.pdf");

    // Nothing chosen yet and no tab: the home folder, never the process's working folder.
    ui.openChoices = {{plan}};
    workspace->openPanel();
    EXPECT_EQ(lastPanelFolder(), QDir::homePath());
    ASSERT_EQ(workspace->documents().size(), 1);

    // The active tab's folder.
    ui.openChoices = {QStringList()};
    workspace->openPanel();
    EXPECT_EQ(lastPanelFolder(), plans);

    // A new tab has no folder: Save As starts in the last one chosen, and remembers the next.
    workspace->newDocument();
    ui.saveTargets = {path("out/drawn.pdf")};
    EXPECT_TRUE(workspace->saveAs(*workspace->active()));
    EXPECT_EQ(lastPanelFolder(), plans);
    workspace->newDocument();
    ui.saveTargets = {std::nullopt};
    workspace->saveAs(*workspace->active());
    EXPECT_EQ(lastPanelFolder(), out);

    // Save As of a tab with a file starts in that file's folder, whatever was chosen last.
    ui.saveTargets = {std::nullopt};
    workspace->saveAs(*workspace->documents().front());
    EXPECT_EQ(lastPanelFolder(), plans);

    // The next run starts where the last panel was left, through the settings.
    makeWorkspace();
    ui.openChoices = {QStringList()};
    workspace->openPanel();
    EXPECT_EQ(lastPanelFolder(), out);
    EXPECT_EQ(settingsStore->value(Settings::lastPanelFolder), out);

    // A cancelled panel remembers nothing; a remembered folder that is gone gives way to home.
    ASSERT_TRUE(QDir(out).removeRecursively());
    ui.openChoices = {QStringList()};
    workspace->openPanel();
    EXPECT_EQ(lastPanelFolder(), QDir::homePath());
}

} // namespace
