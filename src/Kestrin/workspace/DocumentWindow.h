#pragma once

#include <QMainWindow>

namespace kestrin {

class KestrinCommands;
class SettingsStore;
class WorkspaceModel;

// The program's one document window: 1280 × 800 on the first run, then the size, position and
// maximised state it was closed with (kept in the settings); the brand mark as its icon, the
// menus of KestrinCommands. Its content (the workspace's root view) is set by the application.
//
// Closing it is quitting: its close event alone asks about unsaved tabs, so a quit from the
// menu (which closes the window) asks each tab once; a Cancel keeps the window and the program.
// The window's geometry is stored when it does close.
//
// The platform habits of keeping windows at quit, window tabbing and collapsing surplus windows
// restored at launch have no counterpart here: the open files come back through the
// workspace's own list instead.
class DocumentWindow : public QMainWindow {
    Q_OBJECT
  public:
    DocumentWindow(WorkspaceModel& workspace, SettingsStore& settings, QWidget* parent = nullptr);

    KestrinCommands& commands() const { return *m_commands; }
    // Comes to the front, restored when minimised (a second launch asked for the program).
    void bringToFront();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void storeGeometry();

    WorkspaceModel& m_workspace;
    SettingsStore& m_settings;
    KestrinCommands* m_commands;
};

} // namespace kestrin
