/*
 * Puts the program's questions to the user through modal Qt dialogs and hands paths and text to
 * the desktop. The alert makers only build a box and choose its default and escape buttons; the
 * asking methods run it with exec(), which blocks until it is answered, and turn the clicked
 * button into a result. The save panel adds a loop of its own, because the file name can change
 * after the dialog has accepted it. Whatever is not a clear yes comes back as cancel, false, an
 * empty list or no value.
 */
#include "workspace/QtUiServices.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace kestrin {

namespace {

const QStringList pdfMimeTypes{QStringLiteral("application/pdf")};

// The common part of the alerts: texts, icon and modality, but no buttons. Each caller must add
// its own and name the default and escape buttons.
std::unique_ptr<QMessageBox> makeBox(const AlertText& text, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QStringLiteral("Kestrin"));
    box->setIcon(QMessageBox::Warning);
    box->setText(text.message);
    box->setInformativeText(text.informative);
    // Characters such as angle brackets in a file name must appear in the message as typed;
    // automatic format detection could read them as rich text.
    box->setTextFormat(Qt::PlainText);
    if (!text.detail.isEmpty()) {
        box->setDetailedText(text.detail);
    }
    if (parent) {
        box->setWindowModality(Qt::WindowModal);
    }
    return box;
}

// One role for every button keeps them in the order added: the desktop's layout sorts by role.
QPushButton* addButton(QMessageBox& box, const char* title) {
    return box.addButton(QString::fromUtf8(title), QMessageBox::ActionRole);
}

} // namespace

// The window is held by a QPointer, so once it is destroyed later dialogs open without a parent
// instead of using a dangling pointer.
QtUiServices::QtUiServices(QWidget* window) : m_window(window) {}

void QtUiServices::setWindow(QWidget* window) {
    m_window = window;
}

std::unique_ptr<QMessageBox> QtUiServices::makeAlert(const AlertText& text, QWidget* parent) {
    std::unique_ptr<QMessageBox> box = makeBox(text, parent);
    QPushButton* ok = addButton(*box, "OK");
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    return box;
}

std::unique_ptr<QMessageBox> QtUiServices::makeSaveChangesAlert(const AlertText& text, QWidget* parent) {
    std::unique_ptr<QMessageBox> box = makeBox(text, parent);
    QPushButton* save = addButton(*box, "Save");
    QPushButton* cancel = addButton(*box, "Cancel");
    addButton(*box, "Don't Save");
    box->setDefaultButton(save);
    // All the buttons have the action role, so Qt cannot tell from the roles which one means
    // cancel. Unless it is named here, Escape and the window's close button would have no effect.
    box->setEscapeButton(cancel);
    return box;
}

std::unique_ptr<QMessageBox> QtUiServices::makeConfirmAlert(const AlertText& text, const QString& action,
                                                            ActionKind kind, QWidget* parent) {
    std::unique_ptr<QMessageBox> box = makeBox(text, parent);
    QPushButton* act = box->addButton(action, QMessageBox::ActionRole);
    QPushButton* cancel = addButton(*box, "Cancel");
    // Return presses the default button, so for a destructive action it must land on Cancel; other
    // actions can be confirmed with Return.
    box->setDefaultButton(kind == ActionKind::destructive ? cancel : act);
    box->setEscapeButton(cancel);
    return box;
}

void QtUiServices::showAlert(const AlertText& text) {
    makeAlert(text, m_window)->exec();
}

SaveChoice QtUiServices::askToSaveChanges(const AlertText& text) {
    std::unique_ptr<QMessageBox> box = makeSaveChangesAlert(text, m_window);
    box->exec();
    // Closing the alert's window counts as its escape button, Cancel.
    const QAbstractButton* clicked = box->clickedButton();
    // The makers return only the box, so the choice is read back from the button's text. These
    // titles must stay identical to those in makeSaveChangesAlert(), or the answer falls through
    // to cancel.
    const QString title = clicked ? clicked->text() : QString();
    if (title == QLatin1String("Save")) {
        return SaveChoice::save;
    }
    if (title == QLatin1String("Don't Save")) {
        return SaveChoice::dontSave;
    }
    return SaveChoice::cancel;
}

bool QtUiServices::confirm(const AlertText& text, const QString& action, ActionKind kind) {
    std::unique_ptr<QMessageBox> box = makeConfirmAlert(text, action, kind, m_window);
    box->exec();
    // Closing the alert's window counts as its escape button, Cancel.
    const QAbstractButton* clicked = box->clickedButton();
    // The two buttons are told apart by text alone, so the action's title must not itself be
    // "Cancel".
    return clicked && clicked->text() == action;
}

QStringList QtUiServices::choosePdfsToOpen(const QString& folder) {
    QFileDialog dialog(m_window, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setMimeTypeFilters(pdfMimeTypes);
    if (dialog.exec() != QDialog::Accepted) {
        // An empty list means the dialog was cancelled.
        return {};
    }
    return dialog.selectedFiles();
}

// Runs the dialog until it yields a usable path or is cancelled. Typing "notes" in /home/docs
// gives the target /home/docs/notes.pdf; if that file exists and the user declines to replace it,
// the dialog opens again in /home/docs with notes.pdf filled in.
std::optional<QString> QtUiServices::choosePdfSaveTarget(const QString& suggestedName,
                                                         const QString& folder) {
    QString start = QDir(folder).filePath(suggestedName);
    for (;;) {
        QFileDialog dialog(m_window, QString(), QFileInfo(start).absolutePath());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setMimeTypeFilters(pdfMimeTypes);
        dialog.selectFile(start);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        const QString chosen = dialog.selectedFiles().constFirst();
        const QString target = withPdfEnding(chosen);
        // The order spares needless questions: an unchanged name was already settled by the
        // dialog, a changed one that is still free needs no consent, and only a changed name that
        // is taken leads to askToReplace().
        if (target == chosen || !QFileInfo::exists(target) || askToReplace(target)) {
            return target;
        }
        // Holds folder and name together, so the next round starts where the user last was rather
        // than in the folder first given.
        start = target;
    }
}

bool QtUiServices::askToReplace(const QString& path) {
    const QFileInfo file(path);
    const AlertText text{QStringLiteral("“") + file.fileName() +
                             QStringLiteral("” already exists. Do you want to replace it?"),
                         QStringLiteral("A file with the same name already exists in “") +
                             QDir::toNativeSeparators(file.absolutePath()) +
                             QStringLiteral("”. Replacing it will overwrite its current contents.")};
    std::unique_ptr<QMessageBox> box = makeBox(text, m_window);
    QPushButton* replace = addButton(*box, "Replace");
    QPushButton* cancel = addButton(*box, "Cancel");
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->exec();
    // The button is compared by pointer, so this must happen while the box that owns it still
    // exists.
    return box->clickedButton() == replace;
}

void QtUiServices::copyToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

void QtUiServices::showInFileManager(const QString& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, so even a single file is sent as a list.
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Without a session bus the call fails at once; a file manager that hangs costs a few seconds.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    // Anything but a proper reply, a timeout included, goes on to the fallback, which opens the
    // containing folder without selecting the file.
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace kestrin
