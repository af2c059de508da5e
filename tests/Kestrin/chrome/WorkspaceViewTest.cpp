#include "workspace/LaunchFixture.h"

#include "canvas/MarkupPDFView.h"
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
