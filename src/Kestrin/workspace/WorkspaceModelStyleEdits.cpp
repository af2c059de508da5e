// Style edits: one change of look applied to the selected markups as one undo step, or to the
// current tool's default style when nothing is selected.

#include "session/DocumentSession.h"
#include "workspace/WorkspaceModel.h"

#include <QTimeZone>

namespace kestrin {

using ostrel::Markup;

void WorkspaceModel::applyStyleEdit(DocumentSession* session, const QString& actionName,
                                    const std::function<void(Markup&)>& edit) {
    if (session && !session->selection().isEmpty()) {
        const QList<Markup> before = session->selectedMarkups();
        if (before.isEmpty()) {
            return;
        }
        // Whole seconds, as the payload and the PDF date keep them.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(m_clock().toSecsSinceEpoch(), QTimeZone::utc());
        QList<Markup> after = before;
        bool changed = false;
        for (qsizetype i = 0; i < after.size(); ++i) {
            Markup& m = after[i];
            edit(m);
            if (!(m == before[i])) {
                m.modifiedAt = now;
                changed = true;
            }
        }
        if (!changed) {
            return;
        }
        // The whole selection goes through, so its annotations are written in one pass.
        session->applyTransient(after);
        session->commitDiff(before, actionName);
        return;
    }
    const std::optional<ostrel::MarkupKind> kind = ostrel::markupKind(m_tool);
    if (!kind) {
        return;
    }
    Markup scratch;
    scratch.kind = *kind;
    scratch.style = m_toolStyles.value(*kind, ostrel::MarkupStyle::standard(*kind));
    edit(scratch);
    // Kept under the tool's kind even when the edit changed the scratch markup's kind.
    QMap<ostrel::MarkupKind, ostrel::MarkupStyle> styles = m_toolStyles;
    styles.insert(*kind, scratch.style);
    setToolStyles(styles);
}

} // namespace kestrin
