// Edit operations of a document session on a user's command (delete, reorder, lock, text,
// depth, scales), the snapshot and the page-size text. Each edit is exactly one undo step.

#include "session/DocumentSession.h"

#include "pdf/PdfPage.h"
#include "session/PageSnapshot.h"
#include "session/SessionTexts.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrin {

using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::MarkupGeometry;
using ostrel::MarkupKind;

namespace {

// The selected markups with their positions, in drawing order.
std::vector<std::pair<qsizetype, Markup>> placedSelection(const QList<Markup>& markups, const QSet<QUuid>& selection) {
    std::vector<std::pair<qsizetype, Markup>> placed;
    if (selection.isEmpty()) {
        return placed;
    }
    for (qsizetype i = 0; i < markups.size(); ++i) {
        if (selection.contains(markups[i].id)) {
            placed.emplace_back(i, markups[i]);
        }
    }
    return placed;
}

// Removals listed from the highest position down, so each recorded position still holds when
// they are applied in turn, and again when their inverses are.
std::vector<MarkupCommand> removalsFromTheTop(const std::vector<std::pair<qsizetype, Markup>>& placed) {
    std::vector<MarkupCommand> removals;
    removals.reserve(placed.size());
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        removals.push_back(MarkupCommand::removeMarkup(it->second.id, it->second, it->first));
    }
    return removals;
}

const Markup* findMarkup(const QList<Markup>& markups, const QUuid& id) {
    const auto found = std::find_if(markups.cbegin(), markups.cend(), [&](const Markup& m) { return m.id == id; });
    return found == markups.cend() ? nullptr : &*found;
}

} // namespace

void DocumentSession::deleteSelection() {
    // Locked markups too: the lock guards against dragging, not against deleting.
    const auto placed = placedSelection(m_state.markups, m_selection);
    if (placed.empty()) {
        return;
    }
    std::vector<MarkupCommand> removals = removalsFromTheTop(placed);
    setSelection({});
    if (removals.size() == 1) {
        perform(removals.front());
    } else {
        perform(MarkupCommand::group(std::move(removals)), QStringLiteral("Delete Markup"));
    }
}

void DocumentSession::reorder(bool toFront) {
    const auto placed = placedSelection(m_state.markups, m_selection);
    if (placed.empty()) {
        return;
    }
    std::vector<MarkupCommand> commands = removalsFromTheTop(placed);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        // To the front: appended in their former order. To the back: inserted at 0, 1, ...
        commands.push_back(toFront ? MarkupCommand::addMarkup(placed[i].second)
                                   : MarkupCommand::addMarkup(placed[i].second, qsizetype(i)));
    }
    perform(MarkupCommand::group(std::move(commands)),
            toFront ? QStringLiteral("Bring to Front") : QStringLiteral("Send to Back"));
}

void DocumentSession::toggleLock() {
    const QList<Markup> before = selectedMarkups();
    if (before.isEmpty()) {
        return;
    }
    const bool lock = std::any_of(before.cbegin(), before.cend(), [](const Markup& m) { return !m.isLocked; });
    const QDateTime stamp = currentTime();
    QList<Markup> after = before;
    for (Markup& m : after) {
        m.isLocked = lock;
        m.modifiedAt = stamp;
    }
    applyTransient(after);
    commitDiff(before, lock ? QStringLiteral("Lock") : QStringLiteral("Unlock"));
}

void DocumentSession::editSelectedText() {
    const QList<Markup> selected = selectedMarkups();
    if (selected.isEmpty()) {
        return;
    }
    const Markup& m = selected.front();
    if (m.kind != MarkupKind::textBox && m.kind != MarkupKind::callout && m.kind != MarkupKind::cumulus) {
        return;
    }
    if (const std::optional<QString> text = m.geometry.textContent()) {
        setTextPrompt(TextPrompt{QUuid::createUuid(), m.id, *text});
    }
}

void DocumentSession::commitTextPrompt(const TextPrompt& prompt, const QString& text) {
    const Markup* found = findMarkup(m_state.markups, prompt.markupID);
    if (!found) {
        return;
    }
    const QString newText = !text.isEmpty()                         ? text
                            : found->kind == MarkupKind::cumulus ? QStringLiteral("Cumulus")
                                                                 : QStringLiteral("Text");
    Markup after = *found;
    if (auto* cumulus = std::get_if<MarkupGeometry::Cumulus>(&after.geometry.shape)) {
        cumulus->text = newText;
    } else if (auto* box = std::get_if<MarkupGeometry::Text>(&after.geometry.shape)) {
        box->text = newText;
    } else {
        return;
    }
    after.modifiedAt = currentTime();
    perform(MarkupCommand::replaceMarkup(*found, after), QStringLiteral("Edit Text"));
    setTextPrompt(std::nullopt);
}

bool DocumentSession::applyDepth(const DepthPrompt& prompt, double depth) {
    const Markup* found = findMarkup(m_state.markups, prompt.markupID);
    if (!found || !found->measurement) {
        setDepthPrompt(std::nullopt);
        return false;
    }
    // A depth or volume that is no finite positive number would write "Depth nan" into the
    // markup and the file: refused, and the prompt stays for the sheet to ask again.
    const std::optional<QString> comments = SessionTexts::depthComment(*found->measurement, depth);
    if (!comments) {
        return false;
    }
    Markup after = *found;
    after.comments = *comments;
    after.modifiedAt = currentTime();
    perform(MarkupCommand::replaceMarkup(*found, after), QStringLiteral("Volume"));
    setDepthPrompt(std::nullopt);
    return true;
}

bool DocumentSession::applyScale(const ostrel::PageScale& scale, const QList<int>& pages) {
    // A scale that is no finite positive number cannot be stored: the whole scale store would
    // encode as "{}" and every page's scale would be lost at the next save.
    if (!std::isfinite(scale.pointsPerUnit) || !(scale.pointsPerUnit > 0)) {
        return false;
    }
    const int count = m_document.pageCount();
    std::vector<MarkupCommand> commands;
    for (int page : pages) {
        if (page >= 0 && page < count) {
            commands.push_back(MarkupCommand::setScale(page, scale));
        }
    }
    if (commands.empty()) {
        return false;
    }
    perform(commands.size() == 1 ? commands.front() : MarkupCommand::group(std::move(commands)),
            QStringLiteral("Set Scale"));
    refreshScaleLabel();
    return true;
}

void DocumentSession::clearScale(int pageIndex, bool allPages) {
    // Always a step, even for a page without a scale or outside the document.
    std::vector<MarkupCommand> commands;
    if (allPages) {
        for (int p = 0; p < m_document.pageCount(); ++p) {
            commands.push_back(MarkupCommand::setScale(p, std::nullopt));
        }
    } else {
        commands.push_back(MarkupCommand::setScale(pageIndex, std::nullopt));
    }
    perform(MarkupCommand::group(std::move(commands)), QStringLiteral("Clear Scale"));
    refreshScaleLabel();
}

void DocumentSession::updatePrecision(int denominator) {
    std::optional<ostrel::PageScale> scale = m_state.scale(m_currentPageIndex);
    if (!scale) {
        return;
    }
    scale->display.fractionDenominator = denominator < 2 ? 1 : denominator;
    scale->display.decimalPlaces = denominator >= 8 ? 2 : 3;
    applyScale(*scale, {m_currentPageIndex});
}

QImage DocumentSession::snapshotImage(int pageIndex, const ostrel::Rect2& rect) const {
    const std::optional<PdfPage> page = m_document.page(pageIndex);
    if (!page) {
        return {};
    }
    return PageSnapshot::render(*page, rect, managedObjectNumbers(), drawnPageMarkups(pageIndex), m_state.scale(pageIndex));
}

void DocumentSession::copySnapshot(int pageIndex, const ostrel::Rect2& rect) {
    if (!m_document.page(pageIndex)) {
        return;
    }
    QGuiApplication::clipboard()->setImage(snapshotImage(pageIndex, rect));
    setStatusHint(QStringLiteral("Snapshot copied to the clipboard."));
}

QString DocumentSession::pageSizeText() const {
    const std::optional<PdfPage> page = m_document.page(m_currentPageIndex);
    return SessionTexts::pageSize(page ? std::optional<QRectF>(page->mediaBox()) : std::nullopt);
}

} // namespace kestrin
