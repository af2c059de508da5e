#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kestrin {

// The texts of one alert: a message, the informative text under it and, when not empty, a
// detail the user may unfold (what the system answered).
struct AlertText {
    AlertText() = default;
    AlertText(QString message, QString informative, QString detail = QString())
        : message(std::move(message)), informative(std::move(informative)), detail(std::move(detail)) {}

    QString message;
    QString informative;
    QString detail;

    bool operator==(const AlertText&) const = default;

    // The workspace's alerts.
    static AlertText couldNotCreatePdf();
    static AlertText couldNotOpen(const QString& fileName);
    // Several files that could not be opened at once, from each file's name and alert: one line
    // a file, the first few of them and then how many more.
    static AlertText couldNotOpenSeveral(const QList<std::pair<QString, AlertText>>& each);
    static AlertText couldNotFind(const QString& path);
    // `reason` is the saver's own account, made a sentence of.
    static AlertText couldNotSave(const QString& fileName, const QString& reason = QString());
    static AlertText openInAnotherTab(const QString& fileName);
    static AlertText changedByAnotherProgram(const QString& fileName);
    static AlertText notSavedToDiskYet();
    static AlertText savedToolsUnreadable(const QString& keptAs);
    static AlertText saveChanges(const QString& displayName);
    static AlertText restoreDefaultTools();
    static AlertText deleteTool(const QString& name);
};

// The answer to the save-changes alert.
enum class SaveChoice { save, cancel, dontSave };

// What the action of a two-button question does: a destructive one is not the default button.
enum class ActionKind { plain, destructive };

// What the workspace asks of the desktop: alerts, open and save panels, the clipboard and the
// file manager. Everything waits for the user and returns the answer (modal), on the main
// thread. The workspace takes it by injection, so its tests answer with a fake.
class UiServices {
  public:
    virtual ~UiServices() = default;

    // An alert with the one button "OK".
    virtual void showAlert(const AlertText& text) = 0;
    // An alert with the buttons "Save", "Cancel" and "Don't Save"; Escape answers Cancel.
    virtual SaveChoice askToSaveChanges(const AlertText& text) = 0;
    // An alert with the buttons `action` and "Cancel"; Escape answers Cancel. True for the
    // action. Return answers the action, or Cancel when the action is destructive.
    virtual bool confirm(const AlertText& text, const QString& action, ActionKind kind) = 0;
    // The open panel in the folder given, showing PDFs, several files allowed. Empty when
    // cancelled.
    virtual QStringList choosePdfsToOpen(const QString& folder) = 0;
    // The save panel in the folder given, starting with the suggested file name. The chosen
    // path always ends in ".pdf"; absent when cancelled.
    virtual std::optional<QString> choosePdfSaveTarget(const QString& suggestedName,
                                                       const QString& folder) = 0;
    virtual void copyToClipboard(const QString& text) = 0;
    // Shows the file selected in the user's file manager.
    virtual void showInFileManager(const QString& path) = 0;
};

// The path with ".pdf" appended unless it already ends so, in any letter case.
QString withPdfEnding(const QString& path);

} // namespace kestrin
