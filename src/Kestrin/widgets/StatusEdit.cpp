/*
 * Gives the selected markups a new status: changed copies go in through applyTransient, then
 * commitDiff receives the originals, which therefore have to be read before anything is applied.
 */
#include "widgets/StatusEdit.h"

#include "session/DocumentSession.h"

namespace kestrin {

void applyStatus(DocumentSession& session, ostrel::MarkupStatus status, const QDateTime& now) {
    const QList<ostrel::Markup> before = session.selectedMarkups();
    if (before.isEmpty()) {
        return;
    }
    QList<ostrel::Markup> copies = before;
    for (ostrel::Markup& copy : copies) {
        copy.status = status;
        copy.modifiedAt = now;
    }
    session.applyTransient(copies);
    session.commitDiff(before, QStringLiteral("Status"));
}

} // namespace kestrin
