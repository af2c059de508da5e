/*
 * Restores the stored geometry on construction and stores it again when a close is confirmed, both
 * through the same settings key.
 */
#include "workspace/DocumentWindow.h"

#include "workspace/BrandMark.h"
#include "workspace/KestrinCommands.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <QCloseEvent>

namespace kestrin {

// KestrinCommands receives this window half built: its constructor must not call commands(), since
// m_commands is set only once it returns.
DocumentWindow::DocumentWindow(WorkspaceModel& workspace, SettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), m_workspace(workspace), m_settings(settings),
      m_commands(new KestrinCommands(workspace, settings, *this)) {
    setWindowTitle(QStringLiteral("Kestrin"));
    setWindowIcon(BrandMark::icon());
    resize(1280, 800);
    // Qt keeps the window on a screen that is still there and brings back the maximised state;
    // anything unreadable leaves the first-run size.
    if (const std::optional<QString> stored = m_settings.value(Settings::windowGeometry)) {
        // The geometry is binary, so it is kept as Base64 text.
        restoreGeometry(QByteArray::fromBase64(stored->toLatin1()));
    }
}

void DocumentWindow::storeGeometry() {
    m_settings.setValue(Settings::windowGeometry, QString::fromLatin1(saveGeometry().toBase64()));
}

void DocumentWindow::bringToFront() {
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    // A refused close stores nothing and leaves the window open.
    if (m_workspace.confirmCloseAllForQuit()) {
        storeGeometry();
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace kestrin
