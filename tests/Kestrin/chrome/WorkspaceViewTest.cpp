#include "workspace/LaunchFixture.h"

#include "canvas/CalibrationSheet.h"
#include "canvas/MarkupPDFView.h"
#include "canvas/PromptSheets.h"
#include "chrome/ElidedLabel.h"
#include "chrome/NavigationBar.h"
#include "chrome/StatusBar.h"
#include "chrome/WorkspaceView.h"
#include "view/ViewCommand.h"

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QUrl>

using namespace kestrin;

namespace {

class WorkspaceViewTest : public LaunchFixture {
  protected:
    std::unique_ptr<WorkspaceView> view;

    void SetUp() override {
        LaunchFixture::SetUp();
        view = std::make_unique<WorkspaceView>(*workspace);
        view->resize(900, 700);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void TearDown() override {
        view.reset();
        LaunchFixture::TearDown();
    }

    QString threePages(const QString& name) {
        const QString file = path(name);
        EXPECT_TRUE(pdftest::writeFile(file, kestrin::testing::pagesWithAnnotations(3)));
        return file;
    }

    QStringList tabTexts() const {
        QStringList texts;
        for (int i = 0; i < view->tabBar()->count(); ++i) {
            texts.append(view->tabBar()->tabText(i));
        }
        return texts;
    }

    // Lets the deferred view reports reach the session.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(WorkspaceViewTest, TabsFollowTheWorkspaceAndActOnIt) {
    EXPECT_FALSE(view->tabBar()->isVisible());
    workspace->open({pdfFile("a.pdf"), pdfFile("b.pdf")});
    EXPECT_EQ(tabTexts(), QStringList({"a.pdf", "b.pdf"}));
    EXPECT_EQ(view->tabBar()->currentIndex(), 1);
    // The bars under the canvas are the active tab's.
    ASSERT_TRUE(view->navigationBar());
    EXPECT_EQ(view->navigationBar()->pageField()->text(), "1");
    EXPECT_EQ(view->navigationBar()->findChild<QLabel*>("pageCount")->text(), "/ 1");
    EXPECT_EQ(view->statusBar()->findChild<ElidedLabel*>("scale")->text(), "No scale");

    makeDirty(*workspace->active());
    EXPECT_EQ(tabTexts(), QStringList({"a.pdf", QString::fromUtf8("b.pdf \u2022")}));

    view->tabBar()->setCurrentIndex(0);
    EXPECT_EQ(activeName(), "a.pdf");
    EXPECT_EQ(view->canvas()->session(), workspace->active());

    ui.saveChoices = {SaveChoice::dontSave};
    emit view->tabBar()->tabCloseRequested(1);
    EXPECT_EQ(tabNames(), QStringList({"a.pdf"}));
    EXPECT_EQ(tabTexts(), QStringList({"a.pdf"}));
    emit view->tabBar()->tabCloseRequested(0);
    EXPECT_FALSE(view->tabBar()->isVisible());
    EXPECT_EQ(view->navigationBar(), nullptr);
    EXPECT_EQ(view->statusBar(), nullptr);
}

TEST_F(WorkspaceViewTest, TheCanvasCarriesOutTheActiveTabsCommandsAndEachTabKeepsItsView) {
    workspace->open({threePages("a.pdf"), threePages("b.pdf")});
    view->tabBar()->setCurrentIndex(0);
    DocumentSession* first = workspace->active();
    first->request(ostrel::ViewCommand::SetZoom{2.0});
    first->request(ostrel::ViewCommand::GoToPage{2});
    EXPECT_DOUBLE_EQ(view->canvas()->scaleFactor(), 2.0);
    settle();
    EXPECT_EQ(first->currentPageIndex(), 2);
    EXPECT_EQ(first->zoomPercent(), 200);
    EXPECT_EQ(view->navigationBar()->pageField()->text(), "3");

    view->tabBar()->setCurrentIndex(1);
    EXPECT_TRUE(view->canvas()->autoScales());
    EXPECT_EQ(view->canvas()->currentPageIndex(), 0);
    // The tab in the back no longer reaches the canvas.
    EXPECT_EQ(first->pdfView(), nullptr);

    view->tabBar()->setCurrentIndex(0);
    EXPECT_DOUBLE_EQ(view->canvas()->scaleFactor(), 2.0);
    EXPECT_EQ(view->canvas()->currentPageIndex(), 2);
    EXPECT_EQ(first->pdfView(), view->canvas());
}

TEST_F(WorkspaceViewTest, ATabThatFittedTheWindowComesBackFitted) {
    workspace->open({threePages("a.pdf"), threePages("b.pdf")});
    DocumentSession* second = workspace->active();
    ASSERT_TRUE(view->canvas()->autoScales());
    settle();
    view->tabBar()->setCurrentIndex(0);
    view->tabBar()->setCurrentIndex(1);
    EXPECT_TRUE(view->canvas()->autoScales());
    EXPECT_DOUBLE_EQ(view->canvas()->scaleFactor(), view->canvas()->scaleFactorForSizeToFit());
    settle();
    EXPECT_TRUE(second->savedAutoScales());
    // Still fitted after a second round, and after the window changes size.
    view->tabBar()->setCurrentIndex(0);
    view->tabBar()->setCurrentIndex(1);
    view->resize(1000, 800);
    settle();
    EXPECT_TRUE(view->canvas()->autoScales());
    EXPECT_DOUBLE_EQ(view->canvas()->scaleFactor(), view->canvas()->scaleFactorForSizeToFit());
}

TEST_F(WorkspaceViewTest, TheCanvasWorksWithTheWorkspacesToolAndGrid) {
    workspace->open({threePages("a.pdf")});
    MarkupPDFView* canvas = view->canvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->providedToolContext().tool, ostrel::EditorTool::pointer);
    workspace->selectTool(ostrel::EditorTool::rectangle);
    EXPECT_EQ(canvas->providedToolContext().tool, ostrel::EditorTool::rectangle);
    // The new tool's cursor shows at once, without moving the pointer.
    EXPECT_EQ(canvas->viewport()->cursor().shape(), Qt::CrossCursor);

    // A rectangle drawn on the canvas is the workspace's, and Escape goes back to the pointer.
    const QPoint from = canvas->convertToView(QPointF(100, 600), 0).toPoint();
    const QPoint to = canvas->convertToView(QPointF(200, 500), 0).toPoint();
    QTest::mousePress(canvas->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas->viewport(), to);
    QTest::mouseRelease(canvas->viewport(), Qt::LeftButton, {}, to);
    ASSERT_EQ(workspace->active()->state().markups.size(), 1);
    EXPECT_EQ(workspace->active()->state().markups.front().kind, ostrel::MarkupKind::rectangle);
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_EQ(workspace->tool(), ostrel::EditorTool::pointer);

    EXPECT_FALSE(canvas->showsGrid());
    workspace->setShowGrid(true);
    EXPECT_TRUE(canvas->showsGrid());
}

TEST_F(WorkspaceViewTest, TheActiveTabsPromptsAreAskedOverTheWindow) {
    workspace->open({threePages("a.pdf"), threePages("b.pdf")});
    DocumentSession* second = workspace->active();
    second->setCalibrationPrompt(CalibrationPrompt{QUuid::createUuid(), 1, 72});
    QPointer<CalibrationSheet> sheet = view->promptSheets()->calibrationSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), view->window());

    // Another tab's turn: the sheet goes, the question stays with its tab.
    view->tabBar()->setCurrentIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
    EXPECT_FALSE(view->promptSheets()->calibrationSheet());
    view->tabBar()->setCurrentIndex(1);
    ASSERT_TRUE(view->promptSheets()->calibrationSheet());
    QTest::keyClick(view->promptSheets()->calibrationSheet(), Qt::Key_Escape);
    EXPECT_FALSE(second->calibrationPrompt());
}

TEST_F(WorkspaceViewTest, FilesDroppedOnTheViewOpen) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pdfFile("dropped.pdf"))});
    const QPoint at = view->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    settle();
    EXPECT_EQ(tabNames(), QStringList({"dropped.pdf"}));

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(view.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

} // namespace
