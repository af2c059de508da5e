/*
 * A call either brings the visible sheet forward or builds, centres and shows a new one with the
 * filter field focused. The pointer to the sheet is a function-local static that the calls share.
 * Closing deletes the dialog through WA_DeleteOnClose, and the QPointer then turns null by itself,
 * so no close handler has to reset it.
 */
#include "workspace/KeyboardShortcutsPresenter.h"

#include "workspace/KeyboardShortcutsView.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace kestrin::KeyboardShortcutsPresenter {

namespace {

QPointer<QDialog>& current() {
    static QPointer<QDialog> dialog;
    return dialog;
}

} // namespace

QDialog* show(QWidget* parent) {
    QPointer<QDialog>& dialog = current();
    if (dialog && dialog->isVisible()) {
        dialog->raise();
        dialog->activateWindow();
        return dialog;
    }
    if (dialog) {
        dialog->deleteLater(); // hidden without closing: replaced, not kept
    }

    dialog = new QDialog(parent, Qt::Tool);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    dialog->setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    dialog->setModal(false);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new KeyboardShortcutsView(dialog);
    layout->addWidget(view);
    QObject::connect(view, &KeyboardShortcutsView::doneClicked, dialog, &QDialog::close);
    dialog->setMinimumSize(520, 560);
    dialog->resize(560, 640);

    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Centred in the screen area that panels and docks leave free: at 560 by 640 the top-left
        // corner lies 280 left of the centre and 320 above it.
        dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    view->filterField()->setFocus();
    return dialog;
}

} // namespace kestrin::KeyboardShortcutsPresenter
