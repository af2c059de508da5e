#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

namespace kestrin {

class SettingsStore;
class WorkspaceModel;

// The menu bar of the document window: File, Edit, View and Help with their keys.
//
// Every item reads its target when it fires: document items act on the workspace's active tab
// and are silent without one; layout items act on the workspace. Close Tab, Save and Save As
// are disabled without an active tab; the edge items are titled after whether their edge shows
// a panel. Undo and Redo are the active tab's own, named after its next step; a focused text
// field keeps its own editing keys, and Cut, Copy, Paste and Select All act on it. Delete Markup
// takes the Delete key while the active tab has a selection and no text field has the focus.
// The window also answers keys no menu shows: Ctrl+Tab and Ctrl+PgDown (Ctrl+Shift+Tab and
// Ctrl+PgUp) for the next (previous) tab, Shift+F9 for the grid, Shift+F4 for the panels.
// No two items share a key, and a shifted key is bound in one form only.
//
// Items are found by their object names ("save", "undo", "leftEdge", …). The workspace and the
// settings must outlive the commands. Main thread only.
class KestrinCommands : public QObject {
    Q_OBJECT
  public:
    KestrinCommands(WorkspaceModel& workspace, SettingsStore& settings, QMainWindow& window);

    // The About window: raised while it is open, made anew once closed.
    QWidget* showAbout();
    // The Preferences window, likewise.
    QWidget* showPreferences();

  private:
    QAction* add(QMenu* menu, const char* name, const QString& title, const QList<QKeySequence>& keys);
    // An item of the window that no menu shows, found by its name like the others.
    QAction* addToWindow(const char* name, const QString& title, const QList<QKeySequence>& keys);
    void buildFile(QMenu* menu);
    void buildEdit(QMenu* menu);
    void buildView(QMenu* menu);
    void buildHelp(QMenu* menu);
    void buildWindowKeys();

    void followActiveTab();
    void refreshDocumentItems();
    void refreshHistoryItems();
    void refreshEdgeTitles();
    void refreshTextItems();
    void refreshDeleteKey();

    WorkspaceModel& m_workspace;
    SettingsStore& m_settings;
    QMainWindow& m_window;
    QPointer<QWidget> m_about;
    QPointer<QWidget> m_preferences;
    QMetaObject::Connection m_historyConnection;
    QMetaObject::Connection m_selectionConnection;

    QAction* m_closeTab = nullptr;
    QAction* m_save = nullptr;
    QAction* m_saveAs = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_deleteMarkup = nullptr;
    QList<QAction*> m_textItems;
    QAction* m_leftEdge = nullptr;
    QAction* m_rightEdge = nullptr;
    QAction* m_bottomEdge = nullptr;
};

} // namespace kestrin
