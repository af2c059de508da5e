#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace kestrin {

class DocumentSession;
class DocumentTabBar;
class EditorSplit;
class EmptyWorkspace;
class MarkupPDFView;
class NavigationBar;
class OpeningLine;
class StatusBar;
class ToolbarChrome;
class WorkspaceModel;

// The root view of the document window: the toolbar, then the start screen while no document
// is open, else the tab bar and the active document's editor layout. The layout belongs to one
// document: when another becomes active the old one is deleted once control returns (the
// click that switched may be running inside it) and a new one is built, so its panels, their
// choices and any resize in progress start fresh.
//
// The window's title is the active document's name, with " — Edited" while it has unsaved
// changes, or "Kestrin". Files and PDF data dropped anywhere on the view go to the workspace.
// While a file takes long to read, a line under the toolbar names it, with a Cancel.
// The content never shrinks below 960 × 640. The workspace must outlive the view. Main thread
// only.
class WorkspaceView : public QWidget {
    Q_OBJECT
  public:
    explicit WorkspaceView(WorkspaceModel& workspace, QWidget* parent = nullptr);

    // The title the window carries now.
    QString windowTitleText() const;

    ToolbarChrome* toolbar() const { return m_toolbar; }
    EmptyWorkspace* startScreen() const { return m_empty; }
    DocumentTabBar* tabBar() const { return m_tabs; }
    // The active document's layout, its canvas and its bars; null while no document is active.
    MarkupPDFView* canvas() const;
    EditorSplit* editor() const { return m_editor; }
    // The line that names a file taking long to read, with its Cancel.
    OpeningLine* openingLine() const { return m_opening; }
    NavigationBar* navigationBar() const;
    StatusBar* statusBar() const;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A new window takes the title at once.
    bool event(QEvent* event) override;

  private:
    void showDocuments();
    void showActive();
    void showEditor(DocumentSession* session);
    void refreshTitle();

    WorkspaceModel& m_workspace;
    ToolbarChrome* m_toolbar;
    EmptyWorkspace* m_empty;
    DocumentTabBar* m_tabs;
    QWidget* m_editorSlot;
    OpeningLine* m_opening;
    EditorSplit* m_editor = nullptr;
    QList<QMetaObject::Connection> m_sessionConnections;
};

} // namespace kestrin
