#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace kestrin {

class DocumentSession;
class MarkupPDFRepresentable;
class MarkupPDFView;
class PromptSheets;
class NavigationBar;
class StatusBar;
class ToolbarChrome;
class WorkspaceModel;

// The root view of the document window, as small as it can be: the toolbar, a bar of tabs, the
// active tab's document on the markup canvas, and under it the navigation bar and the status bar of the active
// tab; the canvas, the bars and the prompt sheets are built anew whenever another tab becomes active.
//
// The canvas is made and fed by its host (MarkupPDFRepresentable) with the workspace's tool,
// grid and functions; the active session's text, depth and calibration prompts are asked in
// sheets over the window. Files dropped anywhere on the view go to the workspace.
// The workspace must outlive the view. Main thread only.
class WorkspaceView : public QWidget {
    Q_OBJECT
  public:
    explicit WorkspaceView(WorkspaceModel& workspace, QWidget* parent = nullptr);

    ToolbarChrome* toolbar() const { return m_toolbar; }
    QTabBar* tabBar() const { return m_tabs; }
    // The active tab's canvas and its host; null while there is no tab.
    MarkupPDFView* canvas() const;
    MarkupPDFRepresentable* canvasHost() const;
    PromptSheets* promptSheets() const { return m_prompts; }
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
    void showCanvas(DocumentSession* session);
    void showBars(DocumentSession* session);

    WorkspaceModel& m_workspace;
    QTabBar* m_tabs;
    QStackedWidget* m_pages;
    ToolbarChrome* m_toolbar;
    QWidget* m_empty;
    QPointer<MarkupPDFRepresentable> m_host;
    QPointer<MarkupPDFView> m_canvas;
    PromptSheets* m_prompts = nullptr;
    NavigationBar* m_navigationBar = nullptr;
    StatusBar* m_statusBar = nullptr;
    QPointer<DocumentSession> m_shown;
    bool m_rebuildingTabs = false;
};

} // namespace kestrin
