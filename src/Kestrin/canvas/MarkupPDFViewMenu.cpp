// The canvas's context menu: actions on the markup under a secondary click and the rest of the
// selection with it.

#include "canvas/MarkupPDFView.h"

#include "session/DocumentSession.h"
#include "session/PointerTolerance.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>

namespace kestrin {

using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::MarkupStatus;

// Finds the top markup within the pick tolerance of the point and builds the menu around it; the
// result is null when there is no session, no page under the point or no markup there. The
// selection is settled before the first item is made, because the actions later work on the
// session's selection and not on `clicked`.
std::unique_ptr<QMenu> MarkupPDFView::menuFor(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers) {
    if (!m_session) {
        return nullptr;
    }
    const std::optional<PageHit> hit = pageHit(viewPoint);
    if (!hit) {
        return nullptr;
    }
    const ostrel::ToolContext context = contextFor(modifiers);
    const std::optional<Markup> clicked =
        m_session->topmostShown(hit->page, hit->point, PointerTolerance::pick(context.scaleFactor));
    if (!clicked) {
        return nullptr;
    }
    // A click inside a multiple selection keeps it, so the actions apply to all of it.
    if (!m_session->selection().contains(clicked->id)) {
        m_session->setSelection({clicked->id});
    }

    auto menu = std::make_unique<QMenu>(this);
    // Goes null when the view is destroyed, so an item triggered after that does nothing.
    const QPointer<MarkupPDFView> self(this);
    // Returns the new action so that the caller can still adjust it, as Edit Text does with its
    // enabled state. It takes handlers without arguments; the status items need one and are
    // connected on their own below.
    auto add = [&](QMenu* into, const QString& title, void (MarkupPDFView::*action)()) {
        QAction* item = into->addAction(title);
        connect(item, &QAction::triggered, this, [self, action] {
            if (self) {
                (self.data()->*action)();
            }
        });
        return item;
    };
    add(menu.get(), QStringLiteral("Properties"), &MarkupPDFView::propertiesMenu);
    add(menu.get(), QStringLiteral("Edit Text"), &MarkupPDFView::editTextMenu)
        ->setEnabled(clicked->kind == MarkupKind::textBox || clicked->kind == MarkupKind::callout ||
                     clicked->kind == MarkupKind::cumulus);
    add(menu.get(), QStringLiteral("Add to Gearbin"), &MarkupPDFView::gearbinMenu);
    menu->addSeparator();
    QMenu* status = menu->addMenu(QStringLiteral("Set Status"));
    // The tick shows the status of the clicked markup alone, even when the selection holds others
    // with a different one.
    for (MarkupStatus s : ostrel::allCases<MarkupStatus>()) {
        QAction* item = status->addAction(ostrel::label(s));
        item->setCheckable(true);
        item->setChecked(s == clicked->status);
        // The name travels with the item and statusMenu turns it back into a status; the label is
        // for display.
        item->setData(ostrel::name(s));
        connect(item, &QAction::triggered, this, [self, item] {
            if (self) {
                self->statusMenu(item->data());
            }
        });
    }
    add(menu.get(), clicked->isLocked ? QStringLiteral("Unlock") : QStringLiteral("Lock"), &MarkupPDFView::lockMenu);
    menu->addSeparator();
    add(menu.get(), QStringLiteral("Bring to Front"), &MarkupPDFView::frontMenu);
    add(menu.get(), QStringLiteral("Send to Back"), &MarkupPDFView::backMenu);
    menu->addSeparator();
    add(menu.get(), QStringLiteral("Delete"), &MarkupPDFView::deleteMenu);
    return menu;
}

void MarkupPDFView::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key asks about the markup under the pointer, as a right click there would.
    const QPointF at = event->reason() == QContextMenuEvent::Mouse ? QPointF(event->pos())
                                                                   : viewport()->mapFromGlobal(QCursor::pos());
    std::unique_ptr<QMenu> menu = menuFor(at, event->modifiers());
    // Accepted even when there is no menu, so the event does not go on to a parent widget.
    event->accept();
    if (menu) {
        // exec returns once the menu has closed, so the items and their connections last as long
        // as a choice can be made.
        menu->exec(viewport()->mapToGlobal(at.toPoint()));
    }
}

void MarkupPDFView::propertiesMenu() {
    m_onShowProperties();
}

void MarkupPDFView::editTextMenu() {
    // Tested again at the time of the choice, which comes after menuFor made its own test.
    if (m_session) {
        m_session->editSelectedText();
    }
}

void MarkupPDFView::gearbinMenu() {
    if (!m_session) {
        return;
    }
    const QList<Markup> selected = m_session->selectedMarkups();
    if (!selected.isEmpty()) {
        // With several markups selected, the first in the session's list is the one handed over.
        m_onAddToGearbin(selected.front());
    }
}

void MarkupPDFView::statusMenu(const QVariant& data) {
    // Data that is not a string, or a name that fromName does not know, ends here without reaching
    // the callback.
    if (data.typeId() != QMetaType::QString) {
        return;
    }
    if (const std::optional<MarkupStatus> status = ostrel::fromName<MarkupStatus>(data.toString())) {
        m_onStatus(*status);
    }
}

void MarkupPDFView::lockMenu() {
    if (m_session) {
        m_session->toggleLock();
    }
}

void MarkupPDFView::frontMenu() {
    if (m_session) {
        // True moves the selection to the front, false, as in backMenu, to the back.
        m_session->reorder(true);
    }
}

void MarkupPDFView::backMenu() {
    if (m_session) {
        m_session->reorder(false);
    }
}

void MarkupPDFView::deleteMenu() {
    if (m_session) {
        m_session->deleteSelection();
    }
}

} // namespace kestrin
