#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace kestrin {

class DocumentSession;
class MarkupPDFView;
class NavigationBar;
class StatusBar;
class WorkspaceModel;

// The root view of the document window, as small as it can be: a bar of tabs, the active tab's
// document on the markup canvas, and under it the navigation bar and the status bar of the active
// tab, built anew whenever another tab becomes active.
//
// The canvas is the active session's view: it takes the session's queued view commands and
// reports where it is back to it. Files dropped anywhere on the view go to the workspace.
// The workspace must outlive the view. Main thread only.
class WorkspaceView : public QWidget {
    Q_OBJECT
  public:
    explicit WorkspaceView(WorkspaceModel& workspace, QWidget* parent = nullptr);

    QTabBar* tabBar() const { return m_tabs; }
    MarkupPDFView* canvas() const { return m_canvas; }
    // The active tab's bars; null while there is no tab.
    NavigationBar* navigationBar() const { return m_navigationBar; }
    StatusBar* statusBar() const { return m_statusBar; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void rebuildTabs();
    void refreshTabTexts();
    void showActive();
    void takeCommands();
    void applyPageLayout();
    void noteView();
    void showBars(DocumentSession* session);

    WorkspaceModel& m_workspace;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    QWidget* m_empty;
    MarkupPDFView* m_canvas;
    NavigationBar* m_navigationBar = nullptr;
    StatusBar* m_statusBar = nullptr;
    QPointer<DocumentSession> m_shown;
    QList<QMetaObject::Connection> m_sessionConnections;
    bool m_rebuildingTabs = false;
    bool m_switchingDocument = false;
};

} // namespace kestrin
