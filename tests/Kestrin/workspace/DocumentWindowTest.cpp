#include "LaunchFixture.h"

#include "chrome/WorkspaceView.h"
#include "workspace/DocumentWindow.h"

#include <QTest>

using namespace kestrin;
using ostrel::SidePanel;

namespace {

// The window as each run of the program makes it, on the settings the last run left.
class DocumentWindowTest : public LaunchFixture {
  protected:
    std::unique_ptr<DocumentWindow> window;

    void TearDown() override {
        window.reset();
        LaunchFixture::TearDown();
    }

    void nextRun() {
        window.reset();
        makeWorkspace();
        window = std::make_unique<DocumentWindow>(*workspace, *settingsStore);
        window->setCentralWidget(new WorkspaceView(*workspace));
    }

    void showWindow() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
    }

    int widthOf(const char* name) const {
        const QWidget* widget = window->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_TRUE(widget) << name;
        return widget ? widget->width() : -1;
    }
};

TEST_F(DocumentWindowTest, SizePositionAndMaximisedStateComeBackAtTheNextRun) {
    nextRun();
    EXPECT_EQ(window->size(), QSize(1280, 800)); // the first run
    // As small as the window goes, away from the corner.
    window->setGeometry(30, 40, 700, 500);
    showWindow();
    const QRect closedAt = window->geometry();
    ASSERT_NE(closedAt.size(), QSize(1280, 800));
    ASSERT_TRUE(window->close());

    nextRun();
    EXPECT_EQ(window->geometry(), closedAt);
    showWindow();
    window->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->close());

    nextRun();
    showWindow();
    EXPECT_TRUE(window->isMaximized());
    window->showNormal();
    QCoreApplication::processEvents();
    // Leaving the maximised state goes back to the size it had before.
    EXPECT_EQ(window->geometry(), closedAt);

    // Unreadable settings give the first run's size.
    settingsStore->setValue(Settings::windowGeometry, QStringLiteral("not a geometry"));
    nextRun();
    EXPECT_EQ(window->size(), QSize(1280, 800));
}

TEST_F(DocumentWindowTest, RestoredPanelWidthsNeverSqueezeTheDocument) {
    // A wide window left wide panels behind; the next run's window is 1280 wide.
    settingsStore->setValue(Settings::leftPanelWidth, 480);
    settingsStore->setValue(Settings::rightPanelWidth, 520);
    settingsStore->setValue(Settings::rightPanel, QStringLiteral("properties"));
    nextRun();
    workspace->finishLaunch({pdfFile("plan.pdf")});
    showWindow();
    ASSERT_EQ(window->width(), 1280);
    EXPECT_GE(widthOf("documentColumn"), 480);
    // Both panels gave way, each in proportion to what it had above its minimum (320 and 280).
    EXPECT_LT(widthOf("leftPanelArea"), 480);
    EXPECT_LT(widthOf("rightPanelArea"), 520);
    EXPECT_GE(widthOf("leftPanelArea"), 160);
    EXPECT_GE(widthOf("rightPanelArea"), 240);
    EXPECT_NEAR((480.0 - widthOf("leftPanelArea")) / (520.0 - widthOf("rightPanelArea")), 320.0 / 280.0,
                0.05);

    // The widths themselves are kept: a window wide enough shows them whole.
    EXPECT_EQ(workspace->leftPanelWidth(), 480);
    EXPECT_EQ(settingsStore->value(Settings::rightPanelWidth), 520);
    window->resize(1920, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(widthOf("leftPanelArea"), 480);
    EXPECT_EQ(widthOf("rightPanelArea"), 520);

    // Closing one panel gives the other its width back.
    window->resize(1280, 800);
    QCoreApplication::processEvents();
    workspace->setLeftPanel(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(widthOf("rightPanelArea"), 520);
    EXPECT_GE(widthOf("documentColumn"), 480);
}

} // namespace
