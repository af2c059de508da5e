#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace kestrin {

class WorkspaceModel;

// The application's side of launching: it collects the files handed to the program (the
// command line, a second launch) until the workspace can take them, and runs the workspace's
// launch step exactly once, from whichever comes first: the window shown or files received.
// Files that arrive after that are opened at once.
//
// The workspace is handed over when the window is first shown and kept (weakly) from then on.
// Main thread only.
class AppController : public QObject {
    Q_OBJECT
  public:
    explicit AppController(QObject* parent = nullptr);

    // The document window was shown for the workspace; later showings only open pending files.
    void windowShown(WorkspaceModel& workspace);
    // Files given to the program, in order; kept until the workspace is there.
    void filesReceived(const QStringList& paths);
    // The program is about to end: the open-file list is stored once more.
    void aboutToQuit();

    bool didRunLaunchStep() const { return m_didRunLaunchStep; }
    QStringList pendingPaths() const { return m_pendingPaths; }

  private:
    void runLaunchStepIfNeeded();

    QPointer<WorkspaceModel> m_workspace;
    QStringList m_pendingPaths;
    bool m_didRunLaunchStep = false;
};

} // namespace kestrin
