/*
 * Builds the document window's menus and its menu-less shortcut keys, then keeps titles, enabled
 * states and the Delete key in step with the active tab, the panels and the keyboard focus. The
 * constructor creates the items first, then connects the signals, then runs the refreshes once,
 * because the refreshes dereference item pointers that the build functions fill. A fired item asks
 * the workspace for its target at that moment, so switching tabs needs no rewiring of the items.
 * Two stored connections follow the active session's history and selection, and followActiveTab
 * replaces them when the active tab changes.
 */
#include "workspace/KestrinCommands.h"

#include "session/DocumentSession.h"
#include "session/ShortcutKeys.h"
#include "view/PageLayoutMode.h"
#include "view/SplitMode.h"
#include "view/ViewCommand.h"
#include "workspace/AboutView.h"
#include "workspace/KeyboardShortcutsPresenter.h"
#include "workspace/SettingsView.h"
#include "workspace/WorkspaceModel.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <utility>

namespace kestrin {

namespace {

using ostrel::PanelEdge;
using ostrel::SidePanel;

// Portable text has fixed key names such as "Ctrl+PgDown" whatever the language of the desktop, so
// the literals in this file parse the same everywhere.
QKeySequence keys(const char* text) {
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

// The text field that has the keyboard, whose own cut, copy, paste and select-all the Edit
// items run; null when the focus is elsewhere.
QWidget* focusedTextField() {
    // Without any focus this is null; each qobject_cast then yields null too, and the function
    // falls through to its null result.
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)) {
        return focus;
    }
    auto* combo = qobject_cast<QComboBox*>(focus);
    // An editable combo box or a spin box holds the focus itself, as the focus proxy of the line
    // edit inside it. The editing slots belong to that inner line edit, so it is looked up among
    // the children. A combo box that is not editable has no text to edit and counts as no field.
    if ((combo && combo->isEditable()) || qobject_cast<QAbstractSpinBox*>(focus)) {
        return focus->findChild<QLineEdit*>();
    }
    return nullptr;
}

// A panel's toggle keys as the menu binds them: the menu's own key first, then the keys its
// tooltip shows, so that every key the program shows works.
QList<QKeySequence> panelKeys(SidePanel panel, const char* menuKey) {
    // A menu shows the first key of an item, so the menu's own key must lead the list.
    QList<QKeySequence> list{keys(menuKey)};
    // A panel without tooltip keys keeps its menu key alone.
    if (const std::optional<QString> shown = ostrel::shortcutKeys(panel)) {
        list.append(QKeySequence(ShortcutKeys::displayKeys(*shown), QKeySequence::NativeText));
    }
    return list;
}

// The title names what a click will do, not the present state: a shown "Left" edge gives "Hide
// Left Panel", a hidden one "Show Left Panel".
QString edgeTitle(bool shown, const char* edge) {
    return (shown ? QStringLiteral("Hide ") : QStringLiteral("Show ")) + QLatin1String(edge) +
           QStringLiteral(" Panel");
}

// A small window of its own over the document window, closed with it.
QWidget* makeSmallWindow(QWidget& over, const QString& title, QWidget* content) {
    // Qt::Window makes this a top-level window although it has a parent; the parent still owns it
    // and deletes it if it is open when the document window goes.
    auto* window = new QWidget(&over, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Closing deletes the window, which clears the QPointer its caller keeps. That is how
    // showAbout and showPreferences learn that a new one is needed.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout hands `content` to the window as its child, so callers pass a fresh widget and do
    // not delete it.
    layout->addWidget(content, 0, Qt::AlignCenter);
    // The keys that close a small window on every desktop, beside the window manager's box.
    auto* close = new QAction(QStringLiteral("Close"), window);
    close->setObjectName(QStringLiteral("closeWindow"));
    // Close Tab has Ctrl+W too. Shortcuts apply per active window by default, so the key closes
    // this window while it is active and a tab while the document window is.
    close->setShortcuts({QKeySequence(Qt::Key_Escape), keys("Ctrl+W")});
    QObject::connect(close, &QAction::triggered, window, &QWidget::close);
    window->addAction(close);
    return window;
}

void present(QWidget& window, const QWidget& over) {
    // Centres the window on the document window, using its present width and height, so callers
    // must size it first. For a 360 by 280 window over one at (100, 50) of 1000 by 800, the centre
    // is (599, 449) and the corner lands at (419, 309).
    window.move(over.geometry().center() - QPoint(window.width() / 2, window.height() / 2));
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

// The document window is the QObject parent, so the commands are destroyed with it at the latest.
KestrinCommands::KestrinCommands(WorkspaceModel& workspace, SettingsStore& settings, QMainWindow& window)
    : QObject(&window), m_workspace(workspace), m_settings(settings), m_window(window) {
    QMenuBar* bar = window.menuBar();
    buildFile(bar->addMenu(QStringLiteral("File")));
    buildEdit(bar->addMenu(QStringLiteral("Edit")));
    buildView(bar->addMenu(QStringLiteral("View")));
    buildHelp(bar->addMenu(QStringLiteral("Help")));
    buildWindowKeys();

    // A new active tab means another session to listen to, so this signal goes to followActiveTab
    // and not straight to a refresh.
    connect(&m_workspace, &WorkspaceModel::activeIDChanged, this, &KestrinCommands::followActiveTab);
    connect(&m_workspace, &WorkspaceModel::documentsChanged, this, &KestrinCommands::refreshDocumentItems);
    connect(&m_workspace, &WorkspaceModel::leftPanelChanged, this, &KestrinCommands::refreshEdgeTitles);
    connect(&m_workspace, &WorkspaceModel::rightPanelChanged, this, &KestrinCommands::refreshEdgeTitles);
    connect(&m_workspace, &WorkspaceModel::bottomPanelChanged, this, &KestrinCommands::refreshEdgeTitles);
    // Focus decides two things: whether the text items have a field to act on, and whether Delete
    // Markup may hold the Delete key.
    connect(qApp, &QApplication::focusChanged, this, &KestrinCommands::refreshTextItems);
    connect(qApp, &QApplication::focusChanged, this, &KestrinCommands::refreshDeleteKey);
    // Signals report only later changes, so the state at launch is read here. followActiveTab ends
    // with refreshDeleteKey, which therefore needs no call of its own.
    followActiveTab();
    refreshEdgeTitles();
    refreshTextItems();
}

// The menu owns the action. An empty `keys` list leaves the item without a shortcut, as for Rotate
// View Clockwise.
QAction* KestrinCommands::add(QMenu* menu, const char* name, const QString& title, const QList<QKeySequence>& keys) {
    auto* action = new QAction(title, menu);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    menu->addAction(action);
    return action;
}

QAction* KestrinCommands::addToWindow(const char* name, const QString& title,
                                      const QList<QKeySequence>& keys) {
    auto* action = new QAction(title, &m_window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    // A shortcut works only once its action is attached to a widget; adding it to the window does
    // this without showing it in a menu.
    m_window.addAction(action);
    return action;
}

void KestrinCommands::buildFile(QMenu* menu) {
    connect(add(menu, "new", QStringLiteral("New"), {keys("Ctrl+N")}), &QAction::triggered, this,
            [this] { m_workspace.newDocument(); });
    connect(add(menu, "open", QStringLiteral("Open…"), {keys("Ctrl+O")}), &QAction::triggered, this,
            [this] { m_workspace.openPanel(); });
    m_closeTab = add(menu, "closeTab", QStringLiteral("Close Tab"), {keys("Ctrl+W")});
    connect(m_closeTab, &QAction::triggered, this, [this] {
        // The id is a copy, so it stays valid while close changes which tab is active. The check
        // remains needed beside the disabled state, since the action asks for the tab only when it
        // fires.
        if (const std::optional<QUuid> id = m_workspace.activeID()) {
            m_workspace.close(*id);
        }
    });
    menu->addSeparator();
    m_save = add(menu, "save", QStringLiteral("Save"), {keys("Ctrl+S")});
    connect(m_save, &QAction::triggered, this, [this] {
        if (const std::optional<QUuid> id = m_workspace.activeID()) {
            m_workspace.save(*id);
        }
    });
    m_saveAs = add(menu, "saveAs", QStringLiteral("Save As…"), {keys("Ctrl+Shift+S")});
    connect(m_saveAs, &QAction::triggered, this, [this] {
        if (DocumentSession* session = m_workspace.active()) {
            m_workspace.saveAs(*session);
        }
    });
    menu->addSeparator();
    // Quitting closes the window, whose close event alone asks about unsaved tabs.
    QAction* quit = add(menu, "quit", QStringLiteral("Quit"), {keys("Ctrl+Q")});
    // An explicit role stops Qt from guessing one from the item's text on platforms that move such
    // items to an application menu, as macOS does.
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });
}

void KestrinCommands::buildEdit(QMenu* menu) {
    // A QKeySequence made from a standard key takes its primary binding only, unlike the
    // keyBindings list used for the text items below.
    m_undo = add(menu, "undo", QStringLiteral("Undo"), {QKeySequence::Undo});
    connect(m_undo, &QAction::triggered, this, [this] {
        if (DocumentSession* session = m_workspace.active()) {
            session->undo();
        }
    });
    // Both usual redo keys are spelled out, because the bindings of QKeySequence::Redo differ
    // between platforms.
    m_redo = add(menu, "redo", QStringLiteral("Redo"), {keys("Ctrl+Shift+Z"), keys("Ctrl+Y")});
    connect(m_redo, &QAction::triggered, this, [this] {
        if (DocumentSession* session = m_workspace.active()) {
            session->redo();
        }
    });
    menu->addSeparator();
    struct TextItem {
        const char* name;
        const char* title;
        QKeySequence::StandardKey key;
        // Name of the slot to call on the focused field. It must match a slot that QLineEdit,
        // QTextEdit and QPlainTextEdit all have, as it is resolved at run time and a misspelling
        // would still compile.
        const char* slot;
    };
    const TextItem textItems[] = {{"cut", "Cut", QKeySequence::Cut, "cut"},
                                  {"copy", "Copy", QKeySequence::Copy, "copy"},
                                  {"paste", "Paste", QKeySequence::Paste, "paste"},
                                  {"selectAll", "Select All", QKeySequence::SelectAll, "selectAll"}};
    for (const TextItem& item : textItems) {
        QAction* action = add(menu, item.name, QString::fromLatin1(item.title), QKeySequence::keyBindings(item.key));
        // The action outlives the textItems array, so the lambda must not refer to `item`. The
        // copied pointer stays valid because it points to a string literal.
        const char* slot = item.slot;
        connect(action, &QAction::triggered, this, [slot] {
            if (QWidget* field = focusedTextField()) {
                // The three field classes share these slots but no base class that declares them,
                // hence the call by name.
                QMetaObject::invokeMethod(field, slot);
            }
        });
        // Kept so that refreshTextItems can switch the four items together as the focus moves.
        m_textItems.append(action);
    }
    menu->addSeparator();
    // Starts without a key; refreshDeleteKey gives it the Delete key and takes it away again.
    m_deleteMarkup = add(menu, "deleteMarkup", QStringLiteral("Delete Markup"), {});
    connect(m_deleteMarkup, &QAction::triggered, this, [this] {
        if (DocumentSession* session = m_workspace.active()) {
            session->deleteSelection();
        }
    });
    menu->addSeparator();
    // Ctrl+K is the key the shortcut sheet shows.
    QAction* preferences =
        add(menu, "preferences", QStringLiteral("Preferences…"), {keys("Ctrl+,"), keys("Ctrl+K")});
    preferences->setMenuRole(QAction::PreferencesRole);
    connect(preferences, &QAction::triggered, this, [this] { showPreferences(); });
}

void KestrinCommands::buildView(QMenu* menu) {
    // A shifted key is bound once: the desktop's key mapper offers both Ctrl+Shift+2 and Ctrl+@
    // for one press, and an item bound to both would be ambiguous and fire neither. Ctrl++ is
    // Ctrl+Shift+= and keypad plus, apart from Ctrl+=.
    const auto request = [this](const ostrel::ViewCommand& command) {
        // The command is captured by value: the argument is a temporary that is gone when the
        // connect statement ends, while the action may fire much later.
        return [this, command] {
            if (DocumentSession* session = m_workspace.active()) {
                session->request(command);
            }
        };
    };
    using C = ostrel::ViewCommand;
    connect(add(menu, "zoomIn", QStringLiteral("Zoom In"), {keys("Ctrl+="), keys("Ctrl++")}), &QAction::triggered,
            this, request(C::ZoomIn{}));
    connect(add(menu, "zoomOut", QStringLiteral("Zoom Out"), {keys("Ctrl+-")}), &QAction::triggered, this,
            request(C::ZoomOut{}));
    connect(add(menu, "actualSize", QStringLiteral("Actual Size"), {keys("Ctrl+8")}), &QAction::triggered, this,
            request(C::ActualSize{}));
    connect(add(menu, "fitPage", QStringLiteral("Fit Page"), {keys("Ctrl+9")}), &QAction::triggered, this,
            request(C::FitPage{}));
    connect(add(menu, "fitWidth", QStringLiteral("Fit Width"), {keys("Ctrl+0")}), &QAction::triggered, this,
            request(C::FitWidth{}));
    menu->addSeparator();

    // Wraps a step on a session into a handler that looks up the active session when it fires and
    // does nothing without one. The steps passed in capture nothing and get the session as their
    // argument.
    const auto onActive = [this](auto step) {
        return [this, step] {
            if (DocumentSession* session = m_workspace.active()) {
                step(*session);
            }
        };
    };
    // The argument is a relative step: -1 goes one page back, 1 one page forward.
    connect(add(menu, "previousPage", QStringLiteral("Previous Page"), {keys("Ctrl+Left")}), &QAction::triggered,
            this, onActive([](DocumentSession& s) { s.stepPage(-1); }));
    connect(add(menu, "nextPage", QStringLiteral("Next Page"), {keys("Ctrl+Right")}), &QAction::triggered, this,
            onActive([](DocumentSession& s) { s.stepPage(1); }));
    menu->addSeparator();

    using ostrel::PageLayoutMode;
    connect(add(menu, "singlePage", QStringLiteral("Single Page"), {keys("Ctrl+4")}), &QAction::triggered, this,
            onActive([](DocumentSession& s) { s.setPageLayout(PageLayoutMode::single); }));
    connect(add(menu, "continuousScroll", QStringLiteral("Continuous Scroll"), {keys("Ctrl+5")}),
            &QAction::triggered, this,
            onActive([](DocumentSession& s) { s.setPageLayout(PageLayoutMode::continuous); }));
    connect(add(menu, "twoPages", QStringLiteral("Two Pages"), {keys("Ctrl+6")}), &QAction::triggered, this,
            onActive([](DocumentSession& s) { s.setPageLayout(PageLayoutMode::twoUp); }));

    using ostrel::SplitMode;
    // The split belongs to the workspace and not to a session, so these items need no active tab.
    const auto split = [this](SplitMode mode) { return [this, mode] { m_workspace.setSplitMode(mode); }; };
    connect(add(menu, "splitVertical", QStringLiteral("Split Vertical"), {keys("Ctrl+2")}), &QAction::triggered,
            this, split(SplitMode::vertical));
    // Ctrl+H is the key the shortcut sheet shows.
    connect(add(menu, "splitHorizontal", QStringLiteral("Split Horizontal"),
                {keys("Ctrl+Alt+H"), keys("Ctrl+H")}),
            &QAction::triggered, this, split(SplitMode::horizontal));
    connect(add(menu, "unsplit", QStringLiteral("Unsplit"), {keys("Ctrl+Shift+2")}), &QAction::triggered,
            this, split(SplitMode::none));
    menu->addSeparator();

    connect(add(menu, "rotateClockwise", QStringLiteral("Rotate View Clockwise"), {}), &QAction::triggered, this,
            onActive([](DocumentSession& s) { s.rotatePageClockwise(); }));
    connect(add(menu, "previousView", QStringLiteral("Previous View"), {keys("Alt+Left")}), &QAction::triggered,
            this, onActive([](DocumentSession& s) { s.goBackView(); }));
    connect(add(menu, "nextView", QStringLiteral("Next View"), {keys("Alt+Right")}), &QAction::triggered, this,
            onActive([](DocumentSession& s) { s.goForwardView(); }));
    menu->addSeparator();

    // The three edge items start with empty titles; refreshEdgeTitles fills them before the
    // constructor returns and again when a panel changes.
    m_leftEdge = add(menu, "leftEdge", QString(), {keys("Ctrl+Alt+[")});
    connect(m_leftEdge, &QAction::triggered, this, [this] { m_workspace.toggleEdge(PanelEdge::left); });
    m_rightEdge = add(menu, "rightEdge", QString(), {keys("Ctrl+Alt+]")});
    connect(m_rightEdge, &QAction::triggered, this, [this] { m_workspace.toggleEdge(PanelEdge::right); });
    m_bottomEdge = add(menu, "bottomEdge", QString(), {keys("Ctrl+Alt+\\")});
    connect(m_bottomEdge, &QAction::triggered, this, [this] { m_workspace.toggleEdge(PanelEdge::bottom); });
    menu->addSeparator();

    struct PanelItem {
        const char* name;
        const char* title;
        SidePanel panel;
        const char* key;
    };
    const PanelItem panelItems[] = {
        {"thumbnails", "Thumbnails", SidePanel::thumbnails, "Alt+T"},
        {"bookmarks", "Bookmarks", SidePanel::bookmarks, "Alt+B"},
        {"markupsList", "Markups List", SidePanel::markups, "Alt+L"},
        {"properties", "Properties", SidePanel::properties, "Alt+P"},
        {"gearbin", "Gearbin", SidePanel::tools, "Alt+X"},
        {"measurements", "Measurements", SidePanel::measurements, "Alt+U"},
        {"search", "Search", SidePanel::search, "Alt+1"},
    };
    for (const PanelItem& item : panelItems) {
        // A copy for the lambda to capture, since panelItems ends with this function.
        const SidePanel panel = item.panel;
        connect(add(menu, item.name, QString::fromLatin1(item.title), panelKeys(panel, item.key)),
                &QAction::triggered, this, [this, panel] { m_workspace.toggle(panel); });
    }
}

void KestrinCommands::buildHelp(QMenu* menu) {
    connect(add(menu, "keyboardShortcuts", QStringLiteral("Keyboard Shortcuts…"), {keys("Ctrl+Shift+/")}),
            &QAction::triggered, this, [this] { KeyboardShortcutsPresenter::show(&m_window); });
    QAction* online = add(menu, "shortcutReference", QStringLiteral("Ostrel 21 Shortcut Reference Online"), {});
    // Decided once, while the menu is built. The handler asks for the address again and checks it
    // before opening.
    online->setEnabled(ShortcutKeys::documentationUrl().has_value());
    connect(online, &QAction::triggered, this, [] {
        if (const std::optional<QUrl> url = ShortcutKeys::documentationUrl()) {
            QDesktopServices::openUrl(*url);
        }
    });
    menu->addSeparator();
    QAction* about = add(menu, "about", QStringLiteral("About Kestrin"), {});
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] { showAbout(); });
}

void KestrinCommands::buildWindowKeys() {
    // Keys without a menu item: the tab keys of every tabbed desktop program, and the keys the
    // shortcut sheet shows for the grid and the panels.
    const auto step = [this](int by) {
        // Returns a handler that moves `by` tabs along the workspace's document order, reading the
        // list and the active tab at each press.
        return [this, by] {
            const QList<DocumentSession*> documents = m_workspace.documents();
            const qsizetype at = documents.indexOf(m_workspace.active());
            // With one tab there is nowhere to go, and without an active one indexOf gives -1 and
            // there is no place to count from. The check also keeps `count` from being zero in the
            // remainder below.
            if (documents.size() < 2 || at < 0) {
                return;
            }
            const qsizetype count = documents.size();
            // In C++ the remainder keeps the sign of the dividend, so `count` is added before a
            // second remainder. With three tabs, stepping back from index 0 gives -1, then 2, the
            // last tab; stepping on from index 2 gives 3, then 0, the first.
            m_workspace.activate(documents.at(((at + by) % count + count) % count)->id());
        };
    };
    connect(addToWindow("nextTab", QStringLiteral("Next Tab"), {keys("Ctrl+Tab"), keys("Ctrl+PgDown")}),
            &QAction::triggered, this, step(1));
    // Shift+Tab arrives as Backtab, which Qt matches to Shift+Tab.
    connect(addToWindow("previousTab", QStringLiteral("Previous Tab"),
                        {keys("Ctrl+Shift+Tab"), keys("Ctrl+PgUp")}),
            &QAction::triggered, this, step(-1));
    connect(addToWindow("showGrid", QStringLiteral("Show Grid"), {keys("Shift+F9")}), &QAction::triggered,
            this, [this] { m_workspace.setShowGrid(!m_workspace.showGrid()); });
    // Hides every shown side panel; with none shown, brings back each edge's last one.
    connect(addToWindow("hidePanels", QStringLiteral("Hide Panel"), {keys("Shift+F4")}), &QAction::triggered,
            this, [this] {
                // The states of all edges are read before the first toggle, since toggling changes
                // what the workspace reports.
                const std::pair<PanelEdge, bool> edges[] = {
                    {PanelEdge::left, m_workspace.leftPanel().has_value()},
                    {PanelEdge::right, m_workspace.rightPanel().has_value()},
                    {PanelEdge::bottom, m_workspace.bottomPanel().has_value()}};
                const bool anyShown = std::any_of(std::begin(edges), std::end(edges),
                                                  [](const auto& edge) { return edge.second; });
                for (const auto& [edge, shown] : edges) {
                    // One test serves both directions. With only the left panel shown, anyShown is
                    // true and just the left edge matches, so it is hidden; with none shown,
                    // anyShown is false and all three edges match, so each is toggled.
                    if (shown == anyShown) {
                        m_workspace.toggleEdge(edge);
                    }
                }
            });
}

// The returned window deletes itself when closed, so callers should not keep the plain pointer
// beyond that.
QWidget* KestrinCommands::showAbout() {
    if (m_about && m_about->isVisible()) {
        m_about->raise();
        m_about->activateWindow();
        return m_about;
    }
    delete m_about; // hidden without closing: replaced, not kept
    m_about = makeSmallWindow(m_window, QStringLiteral("About Kestrin"), new AboutView);
    // The size must be set before present, which centres by it.
    m_about->setFixedSize(360, 280);
    present(*m_about, m_window);
    return m_about;
}

QWidget* KestrinCommands::showPreferences() {
    if (m_preferences && m_preferences->isVisible()) {
        m_preferences->raise();
        m_preferences->activateWindow();
        return m_preferences;
    }
    // Null after a normal close, when this does nothing; a window that is merely hidden is deleted
    // here, so that two never exist at once.
    delete m_preferences;
    m_preferences = makeSmallWindow(m_window, QStringLiteral("Preferences"), new SettingsView(m_settings));
    // Takes the size from the settings view's own size hint, before present reads it.
    m_preferences->adjustSize();
    present(*m_preferences, m_window);
    return m_preferences;
}

void KestrinCommands::followActiveTab() {
    // Drops the links to the former tab, whose changes would otherwise go on triggering refreshes.
    // Disconnecting an empty handle, as on the first call, or one whose session is gone does
    // nothing.
    disconnect(m_historyConnection);
    disconnect(m_selectionConnection);
    if (DocumentSession* session = m_workspace.active()) {
        m_historyConnection =
            connect(session, &DocumentSession::historyChanged, this, &KestrinCommands::refreshHistoryItems);
        m_selectionConnection =
            connect(session, &DocumentSession::selectionChanged, this, &KestrinCommands::refreshDeleteKey);
    }
    // These run without an active session too: that is the case in which they disable the items
    // and release the Delete key.
    refreshDocumentItems();
    refreshHistoryItems();
    refreshDeleteKey();
}

void KestrinCommands::refreshDocumentItems() {
    const bool hasActive = m_workspace.active() != nullptr;
    m_closeTab->setEnabled(hasActive);
    m_save->setEnabled(hasActive);
    m_saveAs->setEnabled(hasActive);
}

void KestrinCommands::refreshHistoryItems() {
    const DocumentSession* session = m_workspace.active();
    // Empty without a session as well as when the session gives no name; both end in the plain
    // title.
    const std::optional<QString> undoName = session ? session->undoActionName() : std::nullopt;
    const std::optional<QString> redoName = session ? session->redoActionName() : std::nullopt;
    m_undo->setEnabled(session && session->canUndo());
    // The title depends on the enabled state, so setEnabled must come first. A step named "Move"
    // reads "Undo Move" while it can be undone; otherwise the item reads "Undo".
    m_undo->setText(undoName && m_undo->isEnabled() ? QStringLiteral("Undo ") + *undoName : QStringLiteral("Undo"));
    m_redo->setEnabled(session && session->canRedo());
    m_redo->setText(redoName && m_redo->isEnabled() ? QStringLiteral("Redo ") + *redoName : QStringLiteral("Redo"));
}

void KestrinCommands::refreshEdgeTitles() {
    m_leftEdge->setText(edgeTitle(m_workspace.leftPanel().has_value(), "Left"));
    m_rightEdge->setText(edgeTitle(m_workspace.rightPanel().has_value(), "Right"));
    m_bottomEdge->setText(edgeTitle(m_workspace.bottomPanel().has_value(), "Bottom"));
}

void KestrinCommands::refreshDeleteKey() {
    // The item keeps working from the menu; the key is its own only while it has something to
    // delete, so that lists and fields elsewhere keep their Delete.
    const DocumentSession* session = m_workspace.active();
    // All three must hold. If the focus moves from the page into a search field while a markup is
    // selected, the last one fails and Delete edits the text instead of removing the markup.
    const bool applies = session && !session->selection().isEmpty() && !focusedTextField();
    // An empty sequence means no shortcut at all, leaving the key to the focused widget.
    const QKeySequence key = applies ? QKeySequence(QKeySequence::Delete) : QKeySequence();
    // This runs on every focus change, and most of those leave the key as it is.
    if (m_deleteMarkup->shortcut() != key) {
        m_deleteMarkup->setShortcut(key);
    }
}

void KestrinCommands::refreshTextItems() {
    const bool editing = focusedTextField() != nullptr;
    for (QAction* action : std::as_const(m_textItems)) {
        // Disabling an action also switches off its shortcut, so outside text fields Ctrl+C and
        // the like reach the focused widget.
        action->setEnabled(editing);
    }
}

} // namespace kestrin
