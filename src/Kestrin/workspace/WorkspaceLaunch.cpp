// The workspace at launch and at quit: the open-file list of the last run comes back, and unsaved
// tabs are asked about before the program ends.

#include "session/DocumentSession.h"
#include "workspace/DocumentLocation.h"
#include "workspace/KestrinDiagnostics.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <QSet>

namespace kestrin {

namespace {

// Standardized, each file once, in first-seen order.
QStringList deduplicated(const QStringList& paths) {
    QStringList result;
    QSet<QString> seen;
    for (const QString& path : paths) {
        const QString location = DocumentLocation::standardized(path);
        if (!seen.contains(location)) {
            seen.insert(location);
            result.append(location);
        }
    }
    return result;
}

// The stored list; a file gone since is reported when it is opened. A value of the wrong type
// reads as none.
QStringList storedOpenSession(const SettingsStore& settings) {
    return deduplicated(settings.value(Settings::openSessionPaths).value_or(QStringList()));
}

} // namespace

void WorkspaceModel::finishLaunch(const QStringList& launchPaths) {
    if (m_didFinishLaunch) {
        if (!launchPaths.isEmpty()) {
            open(launchPaths);
        }
        return;
    }
    m_didFinishLaunch = true;
    if (const std::optional<QString> keptAs = m_store.unreadableKeptAs()) {
        m_ui.showAlert(AlertText::savedToolsUnreadable(*keptAs));
    }
    const QStringList launchList = deduplicated(launchPaths);
    if (m_skipsRestore()) {
        KestrinDiagnostics::log(QStringLiteral("Session restore skipped (KESTRIN_NO_RESTORE)"));
        if (!launchList.isEmpty()) {
            open(launchList);
        }
        return;
    }
    // A file asked for at launch opens once, in the asked position, so it ends up active.
    QStringList restoreList;
    for (const QString& path : storedOpenSession(m_settings)) {
        if (!launchList.contains(path)) {
            restoreList.append(path);
        }
    }
    if (!restoreList.isEmpty()) {
        open(restoreList);
    }
    if (!launchList.isEmpty()) {
        open(launchList);
    }
    persistOpenSession();
}

void WorkspaceModel::persistOpenSession() {
    if (m_skipsRestore()) {
        return;
    }
    QStringList paths;
    for (const std::unique_ptr<DocumentSession>& session : m_documents) {
        if (session->url()) {
            paths.append(*session->url());
        }
    }
    m_settings.setValue(Settings::openSessionPaths, deduplicated(paths));
    // A crash later in the run must not cost the list.
    m_settings.sync();
}

bool WorkspaceModel::confirmCloseAllForQuit() {
    persistOpenSession();
    QList<QUuid> dirty;
    for (const std::unique_ptr<DocumentSession>& session : m_documents) {
        if (session->isDirty()) {
            dirty.append(session->id());
        }
    }
    for (const QUuid& id : std::as_const(dirty)) {
        DocumentSession* session = document(id);
        if (!session) {
            continue;
        }
        // The tab asked about is in front while its alert shows.
        if (m_activeID != id) {
            snapshotActiveView();
            setActiveID(id);
        }
        if (!confirmClose(*session)) {
            return false;
        }
    }
    // "Save" may have given an untitled tab its file.
    persistOpenSession();
    return true;
}

} // namespace kestrin
