#include "workspace/DocumentWindow.h"

#include "workspace/BrandMark.h"
#include "workspace/KestrinCommands.h"
#include "workspace/WorkspaceModel.h"

#include <QCloseEvent>

namespace kestrin {

DocumentWindow::DocumentWindow(WorkspaceModel& workspace, SettingsStore& settings, QWidget* parent)
    : QMainWindow(parent), m_workspace(workspace), m_commands(new KestrinCommands(workspace, settings, *this)) {
    setWindowTitle(QStringLiteral("Kestrin"));
    setWindowIcon(BrandMark::icon());
    resize(1280, 800);
}

void DocumentWindow::bringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (m_workspace.confirmCloseAllForQuit()) {
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace kestrin
