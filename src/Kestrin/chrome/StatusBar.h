#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace kestrin {

class DocumentSession;
class ElidedLabel;
class KestrinButtonStyle;
class WorkspaceModel;

// The bottom row under the document: one line of status (the live read-out of the gesture in
// progress, else the session's status message, else the current tool's instruction), the five
// toggles of the workspace's snapping, grid and reuse flags, and the current page's size, scale
// label and pointer coordinates.
//
// Keeps no state: each item is refreshed in place from its own change signal, so a pointer move
// repaints only the coordinates. Its only writes are the five flags, each flipped by its toggle.
// Holds the session weakly; the workspace must outlive the bar. Main thread only.
class StatusBar : public QWidget {
    Q_OBJECT
  public:
    StatusBar(DocumentSession& session, WorkspaceModel& workspace, QWidget* parent = nullptr);

    // The status line's text by its rule.
    QString statusText() const;

  private:
    KestrinButtonStyle* addToggle(const QString& title, bool (WorkspaceModel::*on)() const,
                                  void (WorkspaceModel::*set)(bool), void (WorkspaceModel::*changed)());
    void refreshStatusText();
    void refreshPageSize();

    QPointer<DocumentSession> m_session;
    WorkspaceModel& m_workspace;
    ElidedLabel* m_status;
    QLabel* m_pageSize;
    ElidedLabel* m_scale;
    ElidedLabel* m_cursor;
};

} // namespace kestrin
