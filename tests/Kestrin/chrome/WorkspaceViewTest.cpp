/*
 * Checks that the window's view and the workspace model stay in step: a test changes one side, by
 * a model call or by simulated clicks, drags, drops and keys, and reads the other. Some effects
 * are queued, so tests process events before reading them, and deliver deferred deletions
 * separately before expecting an old layout to be gone. Opening a list of files leaves the last
 * one active, which several tests build on. A layout and its canvases are replaced when the active
 * document changes, so pointers to them are fetched again or held in a QPointer.
 */
#include "workspace/LaunchFixture.h"
#include "workspace/LargeBrokenPdf.h"

#include "canvas/MarkupPDFView.h"
#include "chrome/DocumentTab.h"
#include "chrome/DocumentTabBar.h"
#include "chrome/EditorSplit.h"
#include "chrome/EmptyWorkspace.h"
#include "chrome/NavigationBar.h"
#include "chrome/OpeningLine.h"
#include "chrome/PanelContainer.h"
#include "chrome/StatusBar.h"
#include "chrome/TiledDocumentsView.h"
#include "chrome/WorkspaceView.h"
#include "view/ViewCommand.h"
#include "widgets/ElidedLabel.h"
#include "widgets/KestrinButtonStyle.h"

#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

using namespace kestrin;

namespace {

class WorkspaceViewTest : public LaunchFixture {
  protected:
    std::unique_ptr<WorkspaceView> view;

    // The view is built on *workspace, so it is made after the fixture's SetUp and dropped before
    // its TearDown. It is shown because a child's isVisible() stays false while its window is
    // hidden.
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

    // Events are processed first so that queued tab changes are in the texts. The star in "b.pdf
    // *" is this helper's sign for the dirty dot, not part of the title the tab shows.
    QStringList tabTexts() const {
        QCoreApplication::processEvents();
        QStringList texts;
        for (const DocumentTab* tab : view->tabBar()->tabs()) {
            texts.append(tab->shownTitle() + (tab->showsDirtyDot() ? QStringLiteral(" *") : QString()));
        }
        return texts;
    }

    // The index must be that of an existing tab, since value() gives a null pointer beyond the
    // end. The click is handled before this returns, but work it queues is not, so callers settle
    // where they need that.
    void selectTab(int index) {
        QCoreApplication::processEvents();
        QTest::mouseClick(view->tabBar()->tabs().value(index)->selectButton(), Qt::LeftButton);
    }
    void closeTab(int index) {
        QCoreApplication::processEvents();
        QTest::mouseClick(view->tabBar()->tabs().value(index)->closeButton(), Qt::LeftButton);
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
    EXPECT_TRUE(view->tabBar()->tabs()[1]->isActive());
    // The bars under the canvas are the active tab's.
    ASSERT_TRUE(view->navigationBar());
    EXPECT_EQ(view->navigationBar()->pageField()->text(), "1");
    EXPECT_EQ(view->navigationBar()->findChild<QLabel*>("pageCount")->text(), "/ 1");
    EXPECT_EQ(view->statusBar()->findChild<ElidedLabel*>("scale")->text(), "No scale");

    makeDirty(*workspace->active());
    EXPECT_EQ(tabTexts(), QStringList({"a.pdf", "b.pdf *"}));

    selectTab(0);
    EXPECT_EQ(activeName(), "a.pdf");
    EXPECT_EQ(view->canvas()->session(), workspace->active());

    // b.pdf is dirty, so the answer to the save question is queued before its tab is closed; a.pdf
    // is active and stays open meanwhile. a.pdf has no edits and is closed without an answer.
    ui.saveChoices = {SaveChoice::dontSave};
    closeTab(1);
    EXPECT_EQ(tabNames(), QStringList({"a.pdf"}));
    EXPECT_EQ(tabTexts(), QStringList({"a.pdf"}));
    closeTab(0);
    EXPECT_FALSE(view->tabBar()->isVisible());
    EXPECT_TRUE(view->startScreen()->isVisible());
    EXPECT_EQ(view->navigationBar(), nullptr);
    EXPECT_EQ(view->statusBar(), nullptr);
}

TEST_F(WorkspaceViewTest, TheCanvasCarriesOutTheActiveTabsCommandsAndEachTabKeepsItsView) {
    workspace->open({threePages("a.pdf"), threePages("b.pdf")});
    selectTab(0);
    DocumentSession* first = workspace->active();
    first->request(ostrel::ViewCommand::SetZoom{2.0});
    // Pages count from 0, so index 2 reads 3 in the page field, and a scale of 2.0 is 200 percent.
    // The canvas has the new scale as soon as the request returns, but the session learns its page
    // and zoom from deferred reports, so settle comes before those are read.
    first->request(ostrel::ViewCommand::GoToPage{2});
    EXPECT_DOUBLE_EQ(view->canvas()->scaleFactor(), 2.0);
    settle();
    EXPECT_EQ(first->currentPageIndex(), 2);
    EXPECT_EQ(first->zoomPercent(), 200);
    EXPECT_EQ(view->navigationBar()->pageField()->text(), "3");

    selectTab(1);
    EXPECT_TRUE(view->canvas()->autoScales());
    EXPECT_EQ(view->canvas()->currentPageIndex(), 0);
    // The tab in the back no longer reaches the canvas.
    EXPECT_EQ(first->pdfView(), nullptr);

    selectTab(0);
    EXPECT_DOUBLE_EQ(view->canvas()->scaleFactor(), 2.0);
    EXPECT_EQ(view->canvas()->currentPageIndex(), 2);
    EXPECT_EQ(first->pdfView(), view->canvas());
}

TEST_F(WorkspaceViewTest, FilesDroppedOnTheViewOpen) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pdfFile("dropped.pdf"))});
    const QPoint at = view->rect().center();
    // Qt delivers a drop only to a widget that accepted the drag entering it, so both steps are
    // sent and checked. The mime data must outlive the events, which hold just a pointer to it.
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

TEST_F(WorkspaceViewTest, WithoutDocumentsTheStartScreenShowsUnderTheToolbar) {
    EXPECT_TRUE(view->startScreen()->isVisible());
    EXPECT_FALSE(view->tabBar()->isVisible());
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_EQ(view->windowTitleText(), "Kestrin");
    EXPECT_EQ(view->startScreen()->newButton()->toolTip(), "New (Ctrl+N)");
    EXPECT_EQ(view->startScreen()->openButton()->text(), QString::fromUtf8("Open PDF\u2026"));
    EXPECT_EQ(view->startScreen()->openButton()->toolTip(), "Open (Ctrl+O)");

    QTest::mouseClick(view->startScreen()->newButton(), Qt::LeftButton);
    EXPECT_EQ(tabNames(), QStringList({"Untitled"}));
    EXPECT_FALSE(view->startScreen()->isVisible());
    EXPECT_TRUE(view->tabBar()->isVisible());
    EXPECT_TRUE(view->editor());
}

TEST_F(WorkspaceViewTest, TheWindowTitleIsTheActiveDocumentsNameMarkedWhileEdited) {
    QMainWindow window;
    // A second view on the same workspace, beside the fixture's own. The window takes ownership of
    // it and is destroyed when the test body ends, before TearDown takes the workspace down.
    auto* root = new WorkspaceView(*workspace);
    window.setCentralWidget(root);
    EXPECT_EQ(window.windowTitle(), "Kestrin");
    workspace->newDocument();
    EXPECT_EQ(window.windowTitle(), "Untitled");
    makeDirty(*workspace->active());
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("Untitled \u2014 Edited"));
    workspace->active()->setDisplayName("plan.pdf");
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("plan.pdf \u2014 Edited"));
    ui.saveChoices = {SaveChoice::dontSave};
    workspace->close(workspace->active()->id());
    EXPECT_EQ(window.windowTitle(), "Kestrin");
}

TEST_F(WorkspaceViewTest, ATabSwitchBuildsAFreshLayoutAndDropsTheOldOneLater) {
    workspace->open({pdfFile("a.pdf"), pdfFile("b.pdf")});
    // The QPointer turns null when the layout is deleted, which is how the test tells hidden from
    // gone. The new layout is compared with it while the old one still exists, so the two cannot
    // share an address.
    QPointer<EditorSplit> before = view->editor();
    ASSERT_TRUE(before);
    // View-local state of the old layout: a panel shown on the right.
    workspace->setRightPanel(ostrel::SidePanel::search);
    ASSERT_TRUE(before->rightContainer());
    selectTab(0);
    EditorSplit* after = view->editor();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before.data());
    EXPECT_EQ(&after->session(), workspace->active());
    // The old layout is still there until control returns, hidden.
    ASSERT_TRUE(before);
    EXPECT_FALSE(before->isVisible());
    // With no event loop running, processEvents leaves deferred deletions waiting, so they are
    // asked for by type here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before);
    EXPECT_TRUE(after->isAncestorOf(view->canvas()));
}

TEST_F(WorkspaceViewTest, TheContentStopsShrinkingAt960By640) {
    EXPECT_EQ(view->minimumSize(), QSize(960, 640));
    view->resize(400, 300);
    EXPECT_EQ(view->size(), QSize(960, 640));
}

} // namespace

namespace {

// The position is in the target's own coordinates. The clock belongs to the caller and moves on by
// 10 before each event: from 1000, a press, two moves and a release are stamped 1010, 1020, 1030
// and 1040. A move names no button of its own but still carries the held one.
void sendMouse(QWidget* target, QEvent::Type type, QPointF pos, Qt::MouseButtons held, qulonglong& clock) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, held, Qt::NoModifier);
    event.setTimestamp(clock += 10);
    QApplication::sendEvent(target, &event);
}

} // namespace

// The window's canvas draws with the workspace's tool, and a question the drawing asks (the
// text of a new text box) is put to the user in a sheet.
TEST_F(WorkspaceViewTest, TheCanvasDrawsWithTheWorkspacesToolAndAsksItsQuestions) {
    workspace->newDocument();
    DocumentSession* session = workspace->active();
    ASSERT_TRUE(session);
    settle();
    MarkupPDFView* canvas = view->canvas();
    QWidget* viewport = canvas->viewport();
    const QPointF from = canvas->convertToView(QPointF(100, 500), 0);
    const QPointF to = canvas->convertToView(QPointF(250, 400), 0);
    qulonglong clock = 1000;

    workspace->selectTool(ostrel::EditorTool::rectangle);
    sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, clock);
    sendMouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, clock);
    sendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton, clock);
    sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton, clock);
    // No events are processed between the release and this check, so the markup must be in the
    // session as soon as the release has been handled.
    ASSERT_EQ(session->state().markups.size(), 1);
    EXPECT_EQ(session->state().markups.front().kind, ostrel::MarkupKind::rectangle);

    workspace->selectTool(ostrel::EditorTool::typewriter);
    const QPointF at = canvas->convertToView(QPointF(300, 300), 0);
    sendMouse(viewport, QEvent::MouseButtonPress, at, Qt::LeftButton, clock);
    sendMouse(viewport, QEvent::MouseButtonRelease, at, Qt::NoButton, clock);
    QCoreApplication::processEvents();
    bool asked = false;
    // The question may be a window of its own or a widget inside the view, so both places are
    // searched. Finding the same dialog twice changes nothing, and a hidden one does not count.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        asked = asked || (qobject_cast<QDialog*>(w) && w->isVisible());
    }
    for (QDialog* d : view->findChildren<QDialog*>()) {
        asked = asked || d->isVisible();
    }
    EXPECT_TRUE(asked);
}

// A rectangle drawn in a tiled pane whose document is not the active one: the pane's canvas
// takes the whole gesture, then the document becomes the active one and the window's layout
// is built anew, every pane with it, without pulling the canvas away under the gesture.
TEST_F(WorkspaceViewTest, ARectangleDrawnInAnInactivePaneIsDrawnThenItsDocumentActivates) {
    workspace->open({threePages("a.pdf"), threePages("b.pdf"), threePages("c.pdf")});
    DocumentSession* first = workspace->documents().front();
    DocumentSession* last = workspace->active();
    ASSERT_NE(first, last);
    workspace->setTileMode(ostrel::TileMode::grid);
    settle();
    QPointer<EditorSplit> before = view->editor();
    ASSERT_TRUE(before && before->tiledView());
    QPointer<MarkupPDFView> canvas;
    for (TiledPane* pane : before->tiledView()->panes()) {
        if (pane->id() == first->id()) {
            canvas = qobject_cast<MarkupPDFView*>(pane->canvas());
        }
    }
    ASSERT_TRUE(canvas);
    EXPECT_EQ(first->pdfView(), canvas.data());

    workspace->selectTool(ostrel::EditorTool::rectangle);
    QWidget* viewport = canvas->viewport();
    const QPointF from = canvas->convertToView(QPointF(100, 500), 0);
    const QPointF to = canvas->convertToView(QPointF(250, 400), 0);
    qulonglong clock = 1000;
    sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, clock);
    sendMouse(viewport, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, clock);
    // Gives an activation that comes too early the chance to happen while the button is down. If
    // the layout were rebuilt here, the canvas would be replaced in the middle of the drag.
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->active(), last);
    sendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton, clock);
    sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton, clock);
    ASSERT_EQ(first->state().markups.size(), 1);
    EXPECT_EQ(first->state().markups.front().kind, ostrel::MarkupKind::rectangle);
    // The markup is stored with the release, but the activation follows only when events run:
    // c.pdf is still active here, and a.pdf takes over during settle.
    EXPECT_EQ(workspace->active(), last);

    settle();
    EXPECT_EQ(workspace->active(), first);
    ASSERT_TRUE(view->editor());
    EXPECT_EQ(&view->editor()->session(), first);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before);
    EXPECT_FALSE(canvas);
    // The new layout's panes feed every document, the new active one outlined.
    ASSERT_TRUE(view->editor()->tiledView());
    EXPECT_EQ(first->pdfView(), view->canvas());
    for (TiledPane* pane : view->editor()->tiledView()->panes()) {
        EXPECT_EQ(pane->isActive(), pane->id() == first->id());
    }
}

// Each tab's canvas is made anew for it, so what the host restores reaches the window: a tab
// that fitted the window fits it again, and the workspace's grid setting reaches the canvas.
TEST_F(WorkspaceViewTest, ATabThatFittedTheWindowFitsItAgainAfterASwitch) {
    workspace->open({threePages("a.pdf"), threePages("b.pdf")});
    settle();
    EXPECT_TRUE(view->canvas()->autoScales());
    selectTab(0);
    settle();
    selectTab(1);
    settle();
    // No zoom was set, so b.pdf was fitting the window when it was left. Its new canvas has to get
    // that from the state saved with the session, which the next check reads.
    EXPECT_TRUE(view->canvas()->autoScales());
    EXPECT_TRUE(workspace->active()->savedAutoScales());

    // Set while b.pdf is showing and checked again on the canvas made for a.pdf, so an existing
    // canvas and a new one must both follow the setting.
    workspace->setShowGrid(true);
    EXPECT_TRUE(view->canvas()->showsGrid());
    selectTab(0);
    EXPECT_TRUE(view->canvas()->showsGrid());
}

// With Reuse off, a shape finished in a pane whose document was not the active one returns
// the tool to the pointer, and keeps doing so for that document after its layout is rebuilt.
TEST_F(WorkspaceViewTest, ReturnToPointerKeepsWorkingForADocumentDrawnInWhileInactive) {
    workspace->open({threePages("a.pdf"), threePages("b.pdf")});
    DocumentSession* first = workspace->documents().front();
    workspace->setTileMode(ostrel::TileMode::vertical);
    workspace->setReuseMarkup(false);
    settle();
    // Looks the canvas up afresh on each call, because the panes are replaced when the document
    // activates. The cast gives both returns the same type, which a lambda without a stated return
    // type needs.
    const auto paneCanvas = [&] {
        for (TiledPane* pane : view->editor()->tiledView()->panes()) {
            if (pane->id() == first->id()) {
                return qobject_cast<MarkupPDFView*>(pane->canvas());
            }
        }
        return static_cast<MarkupPDFView*>(nullptr);
    };
    qulonglong clock = 1000;
    // In round 0 b.pdf is active, so a.pdf is drawn in while inactive and then activates. In round
    // 1 it is already active and its canvas belongs to the rebuilt layout. The second rectangle
    // runs from x 300 to 400, after 100 to 200 in the first round, so its press does not land on
    // the earlier one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        workspace->selectTool(ostrel::EditorTool::rectangle);
        MarkupPDFView* canvas = paneCanvas();
        ASSERT_TRUE(canvas);
        const QPointF from = canvas->convertToView(QPointF(100 + 200 * round, 500), 0);
        const QPointF to = canvas->convertToView(QPointF(200 + 200 * round, 400), 0);
        sendMouse(canvas->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton, clock);
        sendMouse(canvas->viewport(), QEvent::MouseMove, to, Qt::LeftButton, clock);
        sendMouse(canvas->viewport(), QEvent::MouseButtonRelease, to, Qt::NoButton, clock);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(int(first->state().markups.size()), round + 1);
        EXPECT_EQ(workspace->tool(), ostrel::EditorTool::pointer);
        EXPECT_EQ(workspace->active(), first);
    }
}

// A file that takes long to read shows its name and Cancel under the toolbar; Cancel, or Escape
// anywhere in the window, gives that file up without a tab or an alert, and the file after it in
// the same request still opens.
TEST_F(WorkspaceViewTest, AFileTakingLongToReadIsNamedAndCanBeCancelled) {
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    OpeningLine* line = view->openingLine();
    const struct {
        const char* way;
        const char* big;
        const char* good;
        std::function<void()> cancel;
    } ways[] = {
        {"Cancel", "big.pdf", "good.pdf", [&] { QTest::mouseClick(line->cancelButton(), Qt::LeftButton); }},
        {"Escape", "large.pdf", "fine.pdf", [&] { QTest::keyClick(view.get(), Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        const QString big = path(way.big);
        ASSERT_TRUE(pdftest::writeLargeBrokenPdf(big, qint64(1) << 30));
        const QString good = threePages(way.good);
        ASSERT_TRUE(workspace->closeAll()) << way.way;
        ui.alerts.clear();
        EXPECT_FALSE(line->isVisible()) << way.way;
        QString shown;
        // The report comes while open() is still running, so the watch is connected beforehand.
        // The first report of a slow file records the line's text, and a zero timer puts the
        // cancel off until events are next handled, outside the signal. Once shown is filled,
        // later reports are ignored, so each round cancels once; "hidden" fills it too and makes
        // the text check fail.
        const QMetaObject::Connection watch =
            QObject::connect(workspace.get(), &WorkspaceModel::slowOpeningChanged, view.get(), [&] {
                if (workspace->slowOpening() && shown.isEmpty()) {
                    shown = line->isVisible() ? line->text() : QStringLiteral("hidden");
                    QTimer::singleShot(0, view.get(), way.cancel);
                }
            });
        workspace->open({big, good});
        // The watch refers to shown and way, which end with this round, so it must be gone before
        // the next one starts.
        QObject::disconnect(watch);
        EXPECT_EQ(shown, QStringLiteral("Opening %1…").arg(way.big)) << way.way;
        EXPECT_FALSE(line->isVisible()) << way.way;
        EXPECT_EQ(tabTexts(), QStringList{way.good}) << way.way;
        EXPECT_TRUE(ui.alerts.isEmpty()) << way.way;
    }
}
