/*
 * Funnels both launch events through runLaunchStepIfNeeded, which waits for a workspace, then
 * finishes the launch once and afterwards opens whatever is pending.
 */
#include "workspace/AppController.h"

#include "workspace/WorkspaceModel.h"

#include <utility>

namespace kestrin {

AppController::AppController(QObject* parent) : QObject(parent) {}

void AppController::windowShown(WorkspaceModel& workspace) {
    m_workspace = &workspace;
    runLaunchStepIfNeeded();
}

void AppController::filesReceived(const QStringList& paths) {
    m_pendingPaths.append(paths);
    runLaunchStepIfNeeded();
}

void AppController::aboutToQuit() {
    if (m_workspace) {
        m_workspace->persistOpenSession();
    }
}

void AppController::runLaunchStepIfNeeded() {
    if (!m_workspace) {
        return;
    }
    if (!m_didRunLaunchStep) {
        m_didRunLaunchStep = true;
        // The flag is set and the list emptied before the call, so re-entry neither repeats the
        // launch nor opens files twice.
        m_workspace->finishLaunch(std::exchange(m_pendingPaths, {}));
        return;
    }
    if (!m_pendingPaths.isEmpty()) {
        m_workspace->open(std::exchange(m_pendingPaths, {}));
    }
}

} // namespace kestrin
