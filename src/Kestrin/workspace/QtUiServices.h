#pragma once

#include "workspace/UiServices.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QMessageBox;

namespace kestrin {

// The desktop's own services: QMessageBox alerts over the window, Qt's file dialogs, the
// system clipboard, and the file manager over D-Bus.
//
// Alerts are window-modal to the window given (application-modal without one). The buttons stand
// in the order given ("Save", "Cancel", "Don't Save"; the action, then "Cancel") whatever the
// desktop's button layout, so the alert reads the same everywhere. A detail text is behind the
// alert's "Show Details…" button.
class QtUiServices : public UiServices {
  public:
    explicit QtUiServices(QWidget* window = nullptr);
    // The window the alerts and panels belong to; it may be set once the window exists.
    void setWindow(QWidget* window);

    void showAlert(const AlertText& text) override;
    SaveChoice askToSaveChanges(const AlertText& text) override;
    bool confirm(const AlertText& text, const QString& action, ActionKind kind) override;
    QStringList choosePdfsToOpen(const QString& folder) override;
    // A name without ".pdf" gets it, and replacing an existing file of that name is asked
    // again (the dialog asked about the name as typed); declining goes back to the dialog.
    std::optional<QString> choosePdfSaveTarget(const QString& suggestedName, const QString& folder) override;
    void copyToClipboard(const QString& text) override;
    // org.freedesktop.FileManager1.ShowItems with the file's URL; without a file manager that
    // answers it, the folder is opened with the desktop's handler.
    void showInFileManager(const QString& path) override;

    // The alerts as they are shown, not yet run.
    static std::unique_ptr<QMessageBox> makeAlert(const AlertText& text, QWidget* parent);
    static std::unique_ptr<QMessageBox> makeSaveChangesAlert(const AlertText& text, QWidget* parent);
    static std::unique_ptr<QMessageBox> makeConfirmAlert(const AlertText& text, const QString& action, ActionKind kind,
                                                         QWidget* parent);

  private:
    bool askToReplace(const QString& path);

    QPointer<QWidget> m_window;
};

} // namespace kestrin
