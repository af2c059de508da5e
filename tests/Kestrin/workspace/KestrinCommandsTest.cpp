/*
 * Drives a DocumentWindow through its menu items and keys and checks the effect on the workspace,
 * with the panels answered by the fake ui of LaunchFixture. KestrinCommandsTest puts a
 * WorkspaceView into the window; item looks up an action by object name and press sends a key to
 * the focused widget. KestrinCommandsKeysTest adds three open tabs, a selected markup and a count
 * of the actions that fired. The window is built on the workspace, so it has to be destroyed
 * first, and it has to be active before keys are sent. Results are read from the workspace, the
 * action texts and the records in ui.
 */
#include "LaunchFixture.h"

#include "LargeBrokenPdf.h"

#include "TestData.h"
#include "canvas/CanvasTestFiles.h"
#include "canvas/MarkupPDFView.h"
#include "canvas/PdfView.h"
#include "chrome/WorkspaceView.h"
#include "pdf/PdfPage.h"
#include "session/ShortcutKeys.h"
#include "tools/OstrelShortcuts.h"
#include "workspace/DocumentWindow.h"
#include "workspace/KestrinCommands.h"
#include "workspace/KeyboardShortcutsView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSemaphore>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <map>

using namespace kestrin;
using ostrel::SidePanel;

namespace {

class KestrinCommandsTest : public LaunchFixture {
  protected:
    std::unique_ptr<DocumentWindow> window;
    // Owned by the window as its central widget, so it is valid only until the window is reset or
    // replaced.
    WorkspaceView* view = nullptr;

    void SetUp() override {
        LaunchFixture::SetUp();
        makeWindow();
    }

    void TearDown() override {
        // The window holds references into the workspace and the settings store, so it goes before
        // the base fixture takes them down.
        window.reset();
        LaunchFixture::TearDown();
    }

    void makeWindow() {
        // Tests call this again in the middle, and the old window must be gone before its
        // successor is built on the workspace.
        window.reset();
        window = std::make_unique<DocumentWindow>(*workspace, *settingsStore);
        view = new WorkspaceView(*workspace);
        window->setCentralWidget(view);
        window->show();
        window->activateWindow();
        // Qt matches window shortcuts only in the active window, so a key sent earlier could be
        // lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    QAction* item(const char* name) const {
        QAction* action = window->findChild<QAction*>(QString::fromLatin1(name));
        // A misspelled name is reported here by name, before the null pointer reaches the caller.
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    // A key as the user presses it, to whatever has the keyboard.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // With no focused widget the key goes to the window itself, where shortcuts are still
        // matched.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, key, modifiers);
    }

    // tab is a position in the tab row, counted from 0, and must be in range.
    int markupCount(int tab) const { return int(workspace->documents().at(tab)->state().markups.size()); }
};

TEST_F(KestrinCommandsTest, WithoutTabsTheDocumentItemsAreOffAndTheViewItemsSilent) {
    for (const char* name : {"closeTab", "save", "saveAs", "undo", "redo"}) {
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    }
    // These items stay enabled without a document, so triggering them must simply do nothing.
    for (const char* name : {"zoomIn", "nextPage", "rotateClockwise", "singlePage", "deleteMarkup"}) {
        ASSERT_TRUE(item(name)->isEnabled()) << name;
        item(name)->trigger();
    }
    press(Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(workspace->splitMode(), ostrel::SplitMode::vertical);
    press(Qt::Key_H, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(workspace->splitMode(), ostrel::SplitMode::horizontal);
    press(Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(workspace->splitMode(), ostrel::SplitMode::none);

    workspace->newDocument();
    for (const char* name : {"closeTab", "save", "saveAs"}) {
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    }
    // The new document is unchanged, so it closes without a question; one would fail the test, as
    // no answer is queued.
    press(Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(workspace->documents().isEmpty());
    EXPECT_FALSE(item("save")->isEnabled());
}

TEST_F(KestrinCommandsTest, EdgeTitlesFollowThePanels) {
    EXPECT_EQ(item("leftEdge")->text(), "Hide Left Panel");
    EXPECT_EQ(item("rightEdge")->text(), "Show Right Panel");
    EXPECT_EQ(item("bottomEdge")->text(), "Hide Bottom Panel");

    // The same key hides the panel and brings it back, and the second press must restore the panel
    // that was there before.
    press(Qt::Key_BracketLeft, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(workspace->leftPanel(), std::nullopt);
    EXPECT_EQ(item("leftEdge")->text(), "Show Left Panel");
    press(Qt::Key_BracketLeft, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(workspace->leftPanel(), SidePanel::thumbnails);
    EXPECT_EQ(item("leftEdge")->text(), "Hide Left Panel");

    workspace->setRightPanel(SidePanel::measurements);
    EXPECT_EQ(item("rightEdge")->text(), "Hide Right Panel");
}

TEST_F(KestrinCommandsTest, PanelItemsAnswerTheirMenuKeyAndTheKeyTheirTooltipShows) {
    struct Case {
        const char* item;
        SidePanel panel;
        Qt::Key menuKey;
        Qt::Key tooltipDigit;
    };
    const std::vector<Case> cases = {
        {"thumbnails", SidePanel::thumbnails, Qt::Key_T, Qt::Key_1},
        {"bookmarks", SidePanel::bookmarks, Qt::Key_B, Qt::Key_2},
        {"markupsList", SidePanel::markups, Qt::Key_L, Qt::Key_3},
        {"properties", SidePanel::properties, Qt::Key_P, Qt::Key_4},
        {"gearbin", SidePanel::tools, Qt::Key_X, Qt::Key_5},
    };
    // Gives the panel now shown on the edge that the given panel belongs to, so the cases need not
    // know their edges.
    const auto shownOnEdge = [this](SidePanel panel) {
        switch (ostrel::edge(panel)) {
        case ostrel::PanelEdge::left:
            return workspace->leftPanel();
        case ostrel::PanelEdge::right:
            return workspace->rightPanel();
        case ostrel::PanelEdge::bottom:
            return workspace->bottomPanel();
        }
        // Needs the same type as the returns in the switch, because the lambda's return type is
        // deduced from all of them.
        return std::optional<SidePanel>();
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.item);
        // The tooltip's keys are among the item's keys, in the notation the tooltip shows.
        const QString tooltip = ShortcutKeys::panelHelp(test.panel);
        bool advertised = false;
        for (const QKeySequence& key : item(test.item)->shortcuts()) {
            // The parentheses make the whole key match. Without the opening one, Alt+1 would be
            // found inside "(Ctrl+Alt+1)".
            advertised |= tooltip.contains("(" + key.toString(QKeySequence::NativeText) + ")");
        }
        EXPECT_TRUE(advertised) << tooltip.toStdString();

        // Some panels start shown and others hidden, so the check is relative: the menu key flips
        // the state and the tooltip's key flips it back.
        const bool wasShown = shownOnEdge(test.panel) == test.panel;
        press(test.menuKey, Qt::AltModifier);
        EXPECT_EQ(shownOnEdge(test.panel) == test.panel, !wasShown);
        press(test.tooltipDigit, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(shownOnEdge(test.panel) == test.panel, wasShown);
    }
}

TEST_F(KestrinCommandsTest, UndoIsTheActiveTabsOwn) {
    workspace->newDocument();
    workspace->newDocument();
    DocumentSession* first = workspace->documents().at(0);
    DocumentSession* second = workspace->documents().at(1);
    // This changes the tab in the background, which must leave the Undo item of the active tab
    // off.
    makeDirty(*first, 1);
    EXPECT_EQ(item("undo")->text(), "Undo");
    EXPECT_FALSE(item("undo")->isEnabled());

    makeDirty(*second, 2);
    EXPECT_TRUE(item("undo")->isEnabled());
    EXPECT_EQ(item("undo")->text(), "Undo Add Rectangle");
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(markupCount(1), 0);
    EXPECT_EQ(markupCount(0), 1);
    EXPECT_FALSE(item("undo")->isEnabled());
    EXPECT_EQ(item("redo")->text(), "Redo Add Rectangle");
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(markupCount(1), 1);
    // Undone once more so that the second redo key, Ctrl+Shift+Z, has something to bring back.
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(markupCount(1), 1);

    workspace->activate(first->id());
    EXPECT_EQ(workspace->active(), first);
    EXPECT_EQ(item("undo")->text(), "Undo Add Rectangle");
    EXPECT_FALSE(item("redo")->isEnabled());
    // Only the first tab loses its markup; the count for the second one stays at 1.
    item("undo")->trigger();
    EXPECT_EQ(markupCount(0), 0);
    EXPECT_EQ(markupCount(1), 1);
}

TEST_F(KestrinCommandsTest, AFocusedTextFieldKeepsItsEditingKeys) {
    auto* field = new QLineEdit;
    // Places the field in the status bar, outside the canvas, so that it takes the focus away from
    // it.
    auto* dock = new QWidget;
    (new QVBoxLayout(dock))->addWidget(field);
    window->statusBar()->addWidget(dock);
    workspace->newDocument();
    makeDirty(*workspace->active());
    EXPECT_FALSE(item("copy")->isEnabled());

    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    for (const char* name : {"cut", "copy", "paste", "selectAll"}) {
        // These four act on the text field while it has the focus, even though Copy was off just
        // before.
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    }
    QTest::keyClicks(field, "abc");
    // The typed letters are one undo step of the field, so a single Ctrl+Z empties it, and the
    // document's markup is untouched.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(markupCount(0), 1);

    field->setText("plan");
    item("selectAll")->trigger();
    item("cut")->trigger();
    EXPECT_EQ(field->text(), "");
    item("paste")->trigger();
    // Pasting twice shows that the cut text stays on the clipboard: "plan" becomes "planplan".
    item("paste")->trigger();
    EXPECT_EQ(field->text(), "planplan");

    // With the focus back on the canvas the same Ctrl+Z goes to the document and takes its markup
    // away.
    view->canvas()->setFocus();
    EXPECT_FALSE(item("paste")->isEnabled());
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(markupCount(0), 0);
}

TEST_F(KestrinCommandsTest, SaveOnAnUntitledTabAsksForAFile) {
    workspace->newDocument();
    // Only one target is queued, so a panel on the second save below would fail the test.
    ui.saveTargets = {path("drawn.pdf")};
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ui.suggestedNames, QStringList({"Untitled.pdf"}));
    EXPECT_TRUE(QFileInfo::exists(path("drawn.pdf")));
    EXPECT_EQ(activeName(), "drawn.pdf");

    makeDirty(*workspace->active());
    press(Qt::Key_S, Qt::ControlModifier); // the tab's own file, without a panel
    EXPECT_EQ(ui.suggestedNames.size(), 1);
    EXPECT_FALSE(workspace->active()->isDirty());
}

TEST_F(KestrinCommandsTest, ClosingTheWindowAsksAndCancelKeepsIt) {
    workspace->finishLaunch({pdfFile("a.pdf")});
    makeDirty(*workspace->active());
    ui.saveChoices = {SaveChoice::cancel};
    // close returns false when the window refuses the close event, which is how a cancelled
    // question shows here.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(workspace->documents().size(), 1);

    ui.saveChoices = {SaveChoice::dontSave};
    EXPECT_TRUE(window->close());
    // The record covers both attempts: one question for the cancelled close and one for the close
    // that went through.
    EXPECT_EQ(ui.saveQuestions.size(), 2);
}

TEST_F(KestrinCommandsTest, AboutAndPreferencesAreOneWindowEachMadeAnewOnceClosed) {
    using Show = QWidget* (KestrinCommands::*)();
    for (Show show : {&KestrinCommands::showAbout, &KestrinCommands::showPreferences}) {
        // A QPointer becomes null when its widget is deleted, which is how the test can tell a
        // closed window from a hidden one.
        QPointer<QWidget> shown = (window->commands().*show)();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(shown->isModal());
        // While the window is open, a second call returns the same one instead of making another.
        EXPECT_EQ((window->commands().*show)(), shown.data());
        shown->close();
        // A deletion put off with deleteLater waits for the event loop; this carries it out at
        // once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull());
        QWidget* again = (window->commands().*show)();
        EXPECT_TRUE(again->isVisible());
        again->close();
    }
    item("about")->trigger();
    QWidget* about = window->commands().showAbout();
    EXPECT_EQ(about->windowTitle(), "About Kestrin");
    EXPECT_EQ(about->size(), QSize(360, 280));
    EXPECT_EQ(window->size(), QSize(1280, 800));
}

TEST_F(KestrinCommandsTest, QuitFromTheMenuAsksEachUnsavedTabOnce) {
    workspace->finishLaunch({pdfFile("a.pdf"), pdfFile("b.pdf")});
    for (DocumentSession* session : workspace->documents()) {
        makeDirty(*session);
    }
    // The event loop runs the quit as the program does; a quit that is refused leaves it
    // running, so a later turn ends it with a code of its own.
    const auto quitFromTheMenu = [this] {
        QTimer::singleShot(0, window.get(), [this] { item("quit")->trigger(); });
        // The inner timer puts the exit one turn behind the quit. A granted quit ends exec with 0,
        // a refused one with 7.
        QTimer::singleShot(0, window.get(), [this] {
            QTimer::singleShot(0, window.get(), [] { QCoreApplication::exit(7); });
        });
        return QApplication::exec();
    };

    ui.saveChoices = {SaveChoice::cancel};
    EXPECT_EQ(quitFromTheMenu(), 7);
    EXPECT_TRUE(window->isVisible());
    // Cancelling at the first tab ends the round, so the second unsaved tab is not asked about.
    EXPECT_EQ(ui.saveQuestions.size(), 1);

    ui.saveChoices = {SaveChoice::dontSave, SaveChoice::dontSave};
    EXPECT_EQ(quitFromTheMenu(), 0);
    EXPECT_FALSE(window->isVisible());
    // One question from the refused quit and two from the granted one make three.
    EXPECT_EQ(ui.saveQuestions.size(), 3);
}

TEST_F(KestrinCommandsTest, HelpShowsTheShortcutSheetAndLinksOnlyToAConfiguredReference) {
    // Compares the two instead of expecting a fixed state, so the test holds with and without a
    // configured address.
    EXPECT_EQ(item("shortcutReference")->isEnabled(), ShortcutKeys::documentationUrl().has_value());
    press(Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier);
    QDialog* sheet = window->findChild<QDialog*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), "Keyboard Shortcuts");
    sheet->close();
}

// ---- keys ----

// A key combination as it is typed on a US keyboard: Ctrl+? is Ctrl+Shift+/, Shift+Tab arrives
// as Backtab. Two combinations typed alike are one key to the user, whatever Qt calls them.
QKeyCombination typedOnUsKeyboard(QKeyCombination combination) {
    // Keys are ints so that characters and Qt::Key values can share the map; for these characters
    // Qt uses the character code as the key value.
    static const std::map<int, Qt::Key> unshifted = {
        {'~', Qt::Key_QuoteLeft},
        {'!', Qt::Key_1},
        {'@', Qt::Key_2},
        {'#', Qt::Key_3},
        {'$', Qt::Key_4},
        {'%', Qt::Key_5},
        {'^', Qt::Key_6},
        {'&', Qt::Key_7},
        {'*', Qt::Key_8},
        {'(', Qt::Key_9},
        {')', Qt::Key_0},
        {'_', Qt::Key_Minus},
        {'+', Qt::Key_Equal},
        {'{', Qt::Key_BracketLeft},
        {'}', Qt::Key_BracketRight},
        {'|', Qt::Key_Backslash},
        {':', Qt::Key_Semicolon},
        {'"', Qt::Key_Apostrophe},
        {'<', Qt::Key_Comma},
        {'>', Qt::Key_Period},
        {'?', Qt::Key_Slash},
        {Qt::Key_Backtab, Qt::Key_Tab},
    };
    // Drops the keypad flag, so a plus from the keypad counts as the ordinary plus: Ctrl with
    // keypad plus becomes Ctrl+Shift+Equal.
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers() & ~Qt::KeypadModifier;
    const auto found = unshifted.find(int(combination.key()));
    if (found == unshifted.end()) {
        return QKeyCombination(modifiers, combination.key());
    }
    // Adding Shift where it is already held changes nothing, so Ctrl+Backtab and
    // Ctrl+Shift+Backtab both become Ctrl+Shift+Tab.
    return QKeyCombination(modifiers | Qt::ShiftModifier, found->second);
}

class KestrinCommandsKeysTest : public KestrinCommandsTest {
  protected:
    // Counts triggers by the object name of the action; a name that is missing has not fired.
    std::map<QString, int> fired;

    // Three tabs, the last active, with one markup selected on the canvas, which has the keys.
    void SetUp() override {
        KestrinCommandsTest::SetUp();
        workspace->finishLaunch({pdfFile("a.pdf"), pdfFile("b.pdf"), pdfFile("c.pdf")});
        makeDirty(*workspace->active());
        workspace->active()->setSelection({workspace->active()->state().markups.front().id});
        focusCanvas();
        // Connected after the tabs and the selection are in place, so nothing done during set-up
        // is counted. Actions of a window made later would not be watched.
        for (QAction* action : window->findChildren<QAction*>()) {
            QObject::connect(action, &QAction::triggered, window.get(),
                             [this, action] { ++fired[action->objectName()]; });
        }
    }

    // The active tab's canvas, made anew when another tab becomes active.
    MarkupPDFView* canvas() const { return view->canvas(); }

    void focusCanvas() {
        // A key may have opened another window that took the activation, so the document window is
        // made active before the canvas gets the focus.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(canvas());
        canvas()->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(canvas()->hasFocus());
    }

    // Every window the keys opened is closed again.
    void closeOtherWindows() {
        for (QWidget* other : QApplication::topLevelWidgets()) {
            if (other != window.get() && other->isVisible()) {
                other->close();
            }
        }
        // Carries out pending deletions now, so that the next key starts without leftovers of the
        // windows just closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList tabNames() const {
        QStringList names;
        for (DocumentSession* session : workspace->documents()) {
            names << session->displayName();
        }
        return names;
    }
};

TEST_F(KestrinCommandsKeysTest, NoTwoItemsShareAKeyAndNoItemHoldsOneKeyTwice) {
    std::map<std::pair<int, int>, QString> owners;
    for (const QAction* action : window->findChildren<QAction*>()) {
        // An item that is off does not answer its key, so it cannot clash with one that is on.
        if (!action->isEnabled()) {
            continue;
        }
        for (const QKeySequence& sequence : action->shortcuts()) {
            // Only the first combination is compared below, so a sequence of several would be
            // checked in part.
            ASSERT_EQ(sequence.count(), 1) << action->objectName().toStdString();
            const QKeyCombination typed = typedOnUsKeyboard(sequence[0]);
            const std::pair<int, int> key{typed.key(), typed.keyboardModifiers().toInt()};
            // emplace leaves the first owner in place when the key is taken, and at then points to
            // that owner for the message. An item listing one key twice is caught in the same way.
            const auto [at, isNew] = owners.emplace(key, action->objectName());
            EXPECT_TRUE(isNew) << sequence.toString().toStdString() << " is held by "
                               << at->second.toStdString() << " and " << action->objectName().toStdString();
        }
    }
    // Guards against a pass that comes from finding hardly any keys to compare.
    EXPECT_GT(owners.size(), 40u);
}

// Each key as a real key event to the widget with the keyboard: the key a US keyboard has for it
// with every modifier held (the form the desktop's key mapper offers first), and the item it fires.
TEST_F(KestrinCommandsKeysTest, EachKeyReachesItsItem) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* item;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    // The order matters at the end. The four tab keys go from c.pdf to a, b, a and back to c,
    // where the selected markup is, so that Delete has something to act on.
    const Case cases[] = {
        {Qt::Key_Slash, ctrl | shift, "keyboardShortcuts"},
        {Qt::Key_2, ctrl | shift, "unsplit"},
        {Qt::Key_2, ctrl, "splitVertical"},
        {Qt::Key_H, ctrl | alt, "splitHorizontal"},
        {Qt::Key_H, ctrl, "splitHorizontal"},
        {Qt::Key_Equal, ctrl, "zoomIn"},
        {Qt::Key_Plus, ctrl | Qt::KeypadModifier, "zoomIn"},
        {Qt::Key_Minus, ctrl, "zoomOut"},
        {Qt::Key_Comma, ctrl, "preferences"},
        {Qt::Key_K, ctrl, "preferences"},
        {Qt::Key_F9, shift, "showGrid"},
        {Qt::Key_F4, shift, "hidePanels"},
        {Qt::Key_BracketRight, ctrl | alt, "rightEdge"},
        {Qt::Key_1, alt, "search"},
        {Qt::Key_1, ctrl | alt, "thumbnails"},
        {Qt::Key_Tab, ctrl, "nextTab"},
        {Qt::Key_PageDown, ctrl, "nextTab"},
        {Qt::Key_Backtab, ctrl | shift, "previousTab"},
        {Qt::Key_PageUp, ctrl, "previousTab"},
        {Qt::Key_Delete, Qt::NoModifier, "deleteMarkup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString());
        fired.clear();
        press(c.key, c.modifiers);
        // Comparing the whole map checks that the expected item fired exactly once and that no
        // other item fired with it.
        EXPECT_EQ(fired, (std::map<QString, int>{{QString::fromLatin1(c.item), 1}}));
        closeOtherWindows();
        // Keys that open a window or switch tabs move the focus or replace the canvas, so it is
        // set afresh for the next key.
        focusCanvas();
    }
}

TEST_F(KestrinCommandsKeysTest, EveryKeyTheShortcutSheetShowsIsBoundOrTheRowSaysItIsNotAvailable) {
    int notAvailable = 0;
    for (const ostrel::OstrelShortcuts::Entry& entry : ostrel::OstrelShortcuts::referenceEntries()) {
        const QString shown = KeyboardShortcutsView::shownKeys(entry);
        if (shown == KeyboardShortcutsView::notAvailable()) {
            ++notAvailable;
            continue;
        }
        // Tools and the canvas's own zoom keys are single keys of the canvas.
        if (entry.tool || shown == "+" || shown == QString(QChar(0x2212))) {
            // The second sign is U+2212, the typographic minus the sheet shows, not the hyphen of
            // the keyboard.
            continue;
        }
        SCOPED_TRACE(entry.id().toStdString());
        // Reads the text back in the notation it was shown in, so that it can be compared with the
        // keys of the actions.
        const QKeySequence sequence = QKeySequence::fromString(shown, QKeySequence::NativeText);
        ASSERT_EQ(sequence.count(), 1);
        // Cut, Copy, Paste and Select All keep their keys while off, for the text field that needs them.
        bool bound = false;
        for (const QAction* action : window->findChildren<QAction*>()) {
            bound |= action->shortcuts().contains(sequence);
        }
        EXPECT_TRUE(bound);
    }
    // The exact count makes a shortcut that loses its key show up here, as its row would otherwise
    // just be skipped.
    EXPECT_EQ(notAvailable, 2);
}

TEST_F(KestrinCommandsKeysTest, TabKeysGoRoundTheTabsBothWays) {
    ASSERT_EQ(tabNames(), (QStringList{"a.pdf", "b.pdf", "c.pdf"}));
    ASSERT_EQ(activeName(), "c.pdf");
    // From c.pdf, the last tab, the first step wraps round to a.pdf and the second reaches b.pdf.
    // The way back passes a.pdf, wraps to c.pdf and ends on b.pdf.
    const std::pair<Qt::Key, Qt::KeyboardModifiers> steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier},
        {Qt::Key_PageDown, Qt::ControlModifier},
        {Qt::Key_PageUp, Qt::ControlModifier},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
    };
    QStringList visited;
    for (const auto& [key, modifiers] : steps) {
        press(key, modifiers);
        visited << activeName();
    }
    EXPECT_EQ(visited, (QStringList{"a.pdf", "b.pdf", "a.pdf", "c.pdf", "b.pdf"}));
}

TEST_F(KestrinCommandsKeysTest, DeleteRemovesTheSelectionWhereverTheFocusIsButInATextField) {
    DocumentSession* session = workspace->active();
    // Focus on a navigation-bar button, as a click on it leaves it.
    QWidget* button = view->findChild<QWidget*>("zoomMenu");
    ASSERT_TRUE(button);
    button->setFocus(Qt::MouseFocusReason);
    // Makes sure that the button really took the focus, or the next key would prove nothing new.
    ASSERT_FALSE(canvas()->hasFocus());
    press(Qt::Key_Delete);
    EXPECT_TRUE(session->state().markups.isEmpty());
    EXPECT_EQ(item("deleteMarkup")->text(), "Delete Markup");

    // A text field keeps its Delete, and the markup stays.
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(session->state().markups.size(), 1);
    // Selects the restored markup again, so that the Delete key is bound to the menu item while
    // the field has the focus.
    session->setSelection({session->state().markups.front().id});
    auto* field = view->findChild<QLineEdit*>("pageField");
    ASSERT_TRUE(field);
    field->setFocus(Qt::MouseFocusReason);
    field->setText("12");
    // Delete removes the character after the cursor, so from position 0 the text "12" becomes "2".
    field->setCursorPosition(0);
    press(Qt::Key_Delete);
    EXPECT_EQ(field->text(), "2");
    EXPECT_EQ(session->state().markups.size(), 1);

    // Without a selection the key is nobody's, and the item still works from the menu.
    focusCanvas();
    session->setSelection({});
    // The item gives its key up while nothing is selected and takes it back with the next
    // selection.
    EXPECT_TRUE(item("deleteMarkup")->shortcut().isEmpty());
    session->setSelection({session->state().markups.front().id});
    EXPECT_EQ(item("deleteMarkup")->shortcut(), QKeySequence(QKeySequence::Delete));
    item("deleteMarkup")->trigger();
    EXPECT_TRUE(session->state().markups.isEmpty());
}

TEST_F(KestrinCommandsKeysTest, ShiftF4HidesThePanelsAndBringsThemBack) {
    // Fills the right edge too, so that hiding and restoring is checked with a panel on all three
    // edges.
    workspace->setRightPanel(SidePanel::properties);
    press(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(workspace->leftPanel(), std::nullopt);
    EXPECT_EQ(workspace->rightPanel(), std::nullopt);
    EXPECT_EQ(workspace->bottomPanel(), std::nullopt);
    press(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(workspace->leftPanel(), SidePanel::thumbnails);
    EXPECT_EQ(workspace->rightPanel(), SidePanel::properties);
    EXPECT_EQ(workspace->bottomPanel(), SidePanel::markups);

    EXPECT_FALSE(workspace->showGrid());
    press(Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_TRUE(workspace->showGrid());
}

TEST_F(KestrinCommandsKeysTest, AboutAndPreferencesCloseWithEscapeAndCtrlW) {
    using Show = QWidget* (KestrinCommands::*)();
    for (Show show : {&KestrinCommands::showAbout, &KestrinCommands::showPreferences}) {
        // The modifiers are spelled out as Qt::KeyboardModifiers so that both pairs have the same
        // type.
        for (const auto& [key, modifiers] :
             {std::pair{Qt::Key_Escape, Qt::KeyboardModifiers()},
              std::pair{Qt::Key_W, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
            QPointer<QWidget> shown = (window->commands().*show)();
            // A window manager makes the new window the active one; offscreen, the test does.
            QApplication::setActiveWindow(shown);
            ASSERT_EQ(QApplication::activeWindow(), shown.data());
            QTest::keyClick(shown.data(), key, modifiers);
            // A closed window may be hidden or already deleted, and either counts as closed.
            EXPECT_FALSE(shown && shown->isVisible()) << shown->windowTitle().toStdString();
            // The document window's own Ctrl+W stays with the document window.
            EXPECT_EQ(workspace->documents().size(), 3);
            // Deletes the closed window, so that the next round is shown a new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The whole road through the menus, with the panels answered by the test.
TEST_F(KestrinCommandsTest, ARotatedPageAndAdoptedMarkupsSurviveSavingThroughTheMenus) {
    // The test saves over this file, so it works on a copy and leaves the test data as it is.
    const QString plan = copyOf(testDataPath("floor-plan-a3.pdf"));
    const int before = PdfDocument::open(plan)->page(0)->rotation();
    ui.openChoices = {{plan}};
    press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(activeName(), "floor-plan-a3.pdf");
    item("rotateClockwise")->trigger();
    EXPECT_TRUE(workspace->active()->isDirty());
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(workspace->active()->isDirty());
    // The remainder keeps the sum within one turn: a page at 270 degrees would come back as 0.
    EXPECT_EQ(PdfDocument::open(plan)->page(0)->rotation(), (before + 90) % 360);

    const QString foreign = copyOf(testDataPath("foreign-annotations.pdf"));
    const QString copy = path("adopted.pdf");
    workspace->open({foreign});
    ASSERT_EQ(activeName(), "foreign-annotations.pdf");
    ui.saveTargets = {copy};
    press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(activeName(), "adopted.pdf");

    // Window and workspace are both replaced, window first, so the markups counted below can only
    // come from the saved file.
    window.reset();
    makeWorkspace();
    makeWindow();
    workspace->open({copy});
    ASSERT_EQ(activeName(), "adopted.pdf");
    EXPECT_EQ(workspace->active()->state().markups.size(), 39);
}

} // namespace

// Quit answers within a second, whatever is under way: a file still being read opens nothing
// and is not reported; renders drawing a path of a million points at 800 %, MuPDF's page
// content and our own polygon over it, are called off and end.
TEST_F(KestrinCommandsTest, QuitEndsWithinASecondWhileAFileIsReadOrALongPathDrawn) {
    const QString big = path("big.pdf");
    // The shift gives 1,073,741,824 bytes, large enough for the reading to be still under way when
    // Quit is triggered.
    ASSERT_TRUE(pdftest::writeLargeBrokenPdf(big, qint64(1) << 30));
    QElapsedTimer sinceQuit;
    const QMetaObject::Connection watch =
        QObject::connect(workspace.get(), &WorkspaceModel::slowOpeningChanged, window.get(), [&] {
            // Quits as soon as the workspace reports a slow opening. The running timer also serves
            // as a flag, so a later change does not trigger Quit a second time.
            if (workspace->slowOpening() && !sinceQuit.isValid()) {
                sinceQuit.start();
                item("quit")->trigger();
            }
        });
    // Opened from inside the event loop, so that exec is already running when the quit comes.
    QTimer::singleShot(0, window.get(), [&] { workspace->open({big}); });
    EXPECT_EQ(QApplication::exec(), 0);
    // The handler refers to locals and would trigger Quit again if the second half of the test
    // opened a file slowly.
    QObject::disconnect(watch);
    ASSERT_TRUE(sinceQuit.isValid());
    EXPECT_LT(sinceQuit.elapsed(), 1000);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(workspace->documents().isEmpty());
    EXPECT_TRUE(ui.alerts.isEmpty());

    // The quit closed the first window, so the drawing part needs a new one on the same workspace.
    makeWindow();
    canvastest::PageSpec heavy;
    heavy.content = canvastest::starPolygon(1000000);
    const QString drawing = path("drawing.pdf");
    ASSERT_TRUE(pdftest::writeFile(drawing, canvastest::pagesPdf({heavy})));
    workspace->open({drawing});
    ASSERT_EQ(workspace->documents().size(), 1);
    DocumentSession& session = *workspace->documents().front();
    ostrel::Markup polygon = kestrin::testing::markupOn(ostrel::MarkupKind::polygon, 0, 1);
    QList<ostrel::Vec2> points;
    for (int i = 0; i < 1000000; ++i) {
        // x runs from 106 to 506 and y from 196 to 596. The two unequal steps make a curve that
        // keeps crossing itself over more than a hundred turns.
        points.append({306 + 200 * std::cos(i * 0.001), 396 + 200 * std::sin(i * 0.0013)});
    }
    polygon.geometry = ostrel::MarkupGeometry::Path{points, true};
    polygon.style.fill.reset();
    session.perform(ostrel::MarkupCommand::addMarkup(polygon));
    // The added polygon leaves the tab unsaved, so the quit below asks once.
    ui.saveChoices = {SaveChoice::dontSave};
    // Lets the view catch up with the newly opened tab before its canvas is fetched, as the canvas
    // is made anew for another tab.
    QCoreApplication::processEvents();
    MarkupPDFView* canvas = view->canvas();
    ASSERT_NE(canvas, nullptr);
    QSemaphore drawn;
    canvas->setRenderHookForTesting([&] { drawn.release(); });
    canvas->setScaleFactor(8.0);
    canvas->viewport()->repaint();
    // Waits up to 20 seconds for the hook, so that the quit falls into a render that has begun.
    // This thread is blocked meanwhile, so the release has to come from the repaint or from
    // another thread.
    ASSERT_TRUE(drawn.tryAcquire(1, 20000));
    sinceQuit.invalidate();
    // The clock starts inside the event loop, right before the quit, so the start of exec is not
    // counted.
    QTimer::singleShot(0, window.get(), [&] {
        sinceQuit.start();
        item("quit")->trigger();
    });
    EXPECT_EQ(QApplication::exec(), 0);
    // The program tears its window down, then waits for the render workers as it ends.
    window.reset();
    EXPECT_TRUE(PdfView::waitForRendersForTesting(1000));
    // Counts from the quit to the end of the last render, with the window's destruction included.
    EXPECT_LT(sinceQuit.elapsed(), 1000);
}
