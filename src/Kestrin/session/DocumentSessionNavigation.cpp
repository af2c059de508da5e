// View state and navigation of a document session: the queue of view commands, the coalesced
// view reports, the back-and-forward history, page steps and rotation, thumbnails, bookmarks.

#include "session/DocumentSession.h"

#include "measure/MeasurementFormat.h"
#include "pdf/PdfPage.h"
#include "session/PdfViewPort.h"
#include "thumbnails/ThumbnailGrid.h"

#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kestrin {

using ostrel::ViewCommand;

// Carries navigation both ways between the session and its view. What the session wants goes into
// a queue of commands that takePendingCommands hands over, and what the view shows comes back
// through noteViewState and applyViewState, which update page, zoom, history, scale label and
// thumbnail grid. Going back or forward, stepping and revealing only queue a command and leave the
// page index alone; in this code applyViewState and goToPageFromThumbnail set it. Rotation acts on
// the page itself and bypasses the queue.
void DocumentSession::request(const ViewCommand& command) {
    m_pendingCommands.append(command);
    // The command is queued first, so anything that reacts to the new tick already finds it there.
    setCommandTick(m_commandTick + 1);
}

QList<ViewCommand> DocumentSession::takePendingCommands() {
    // Handing the list over also empties it, so a command is delivered once, in the order of the
    // requests.
    return std::exchange(m_pendingCommands, {});
}

void DocumentSession::noteViewState(double scale, bool autoScales, int pageIndex, bool deferPublish) {
    // Scale and mode are saved at once even when the rest is deferred, so they never lag behind
    // the last report.
    m_savedScale = scale;
    m_savedAutoScales = autoScales;
    if (!deferPublish) {
        applyViewState(scale, autoScales, pageIndex);
        return;
    }
    // Only the newest note is kept: deferred reports of pages 4, 5 and 6 before the timer fires
    // lead to one applyViewState, for page 6.
    m_pendingViewNote = ViewNote{scale, autoScales, pageIndex};
    if (m_viewNoteScheduled) {
        return;
    }
    m_viewNoteScheduled = true;
    // With this session as the context, a session closed meanwhile never runs the step.
    QTimer::singleShot(0, this, [this] {
        // Lowered before the note is applied, so a deferred report raised meanwhile schedules its
        // own step instead of waiting for one that has already run.
        m_viewNoteScheduled = false;
        if (const std::optional<ViewNote> note = std::exchange(m_pendingViewNote, std::nullopt)) {
            applyViewState(note->scale, note->autoScales, note->pageIndex);
        }
    });
}

void DocumentSession::applyViewState(double scale, bool autoScales, int pageIndex) {
    const int previousPage = m_currentPageIndex;
    setCurrentPageIndex(pageIndex);
    // The view keeps its zoom within 0.1 and 8; anything that would not fit an int leaves the
    // percent as it is.
    const double percent = std::round(100 * scale);
    if (std::isfinite(percent) && percent >= INT_MIN && percent <= INT_MAX) {
        setZoomPercent(int(percent));
    }
    m_viewHistory.record(ViewSnapshot{pageIndex, scale, autoScales});
    publishHistoryFlags();
    refreshScaleLabel();
    // Taken and reset on every report, even one that stays on the same page, so a thumbnail click
    // affects a single report.
    const bool fromThumbnail = std::exchange(m_suppressThumbnailAutoScroll, false);
    if (pageIndex == previousPage) {
        return;
    }
    ThumbnailGrid* grid = thumbnailGrid();
    if (!grid) {
        return;
    }
    grid->setCurrentPage(pageIndex);
    // A click in the grid already shows the clicked item; scrolling would pull it away.
    if (!fromThumbnail && pageIndex >= 0 && pageIndex < grid->pageCount()) {
        grid->scrollToPageCentred(pageIndex);
    }
}

void DocumentSession::publishHistoryFlags() {
    setCanGoBack(m_viewHistory.canGoBack());
    setCanGoForward(m_viewHistory.canGoForward());
}

void DocumentSession::goBackView() {
    if (const std::optional<ViewSnapshot> target = m_viewHistory.goBack()) {
        publishHistoryFlags();
        request(ViewCommand::Restore{target->page, target->scale, target->autoScale});
    }
}

void DocumentSession::goForwardView() {
    if (const std::optional<ViewSnapshot> target = m_viewHistory.goForward()) {
        publishHistoryFlags();
        request(ViewCommand::Restore{target->page, target->scale, target->autoScale});
    }
}

void DocumentSession::updateCursor(std::optional<int> pageIndex, std::optional<ostrel::Vec2> point) {
    if (!point) {
        setCursorText(QString::fromUtf8("X: —    Y: —"));
        return;
    }
    const std::optional<ostrel::PageScale> scale = pageIndex ? m_state.scale(*pageIndex) : std::nullopt;
    setCursorText(ostrel::MeasurementFormat::coordinateReadout(*point, scale));
}

void DocumentSession::stepPage(int by) {
    const int last = std::max(0, m_document.pageCount() - 1);
    // Added in 64 bits so that a huge step cannot overflow. With 10 pages, index 8 and a step of 5
    // give 13, clamped to 9; an empty document gives 0.
    const qint64 target = std::clamp<qint64>(qint64(m_currentPageIndex) + by, 0, last);
    request(ViewCommand::GoToPage{int(target)});
}

void DocumentSession::rotatePageClockwise() {
    std::optional<PdfPage> page = m_document.page(m_currentPageIndex);
    if (!page) {
        return;
    }
    // Not an undo step: the rotation is the page's, not a markup change.
    page->setRotation((page->rotation() + 90) % 360);
    if (PdfViewPort* view = pdfView()) {
        view->relayoutDocument();
    }
    setDirty(true);
    invalidateThumbnails(QSet<int>{m_currentPageIndex});
}

void DocumentSession::goToPageFromThumbnail(int pageIndex) {
    if (pageIndex < 0 || pageIndex >= m_document.pageCount()) {
        return;
    }
    // Raised before anything moves the view, so the report that follows finds it set.
    m_suppressThumbnailAutoScroll = true;
    setCurrentPageIndex(pageIndex);
    request(ViewCommand::GoToPage{pageIndex});
    if (PdfViewPort* view = pdfView()) {
        view->goToPageNow(pageIndex);
    }
    if (ThumbnailGrid* grid = thumbnailGrid()) {
        grid->setCurrentPage(pageIndex);
    }
}

void DocumentSession::reveal(const QUuid& markupID) {
    const auto found = std::find_if(m_state.markups.cbegin(), m_state.markups.cend(),
                                    [&](const ostrel::Markup& m) { return m.id == markupID; });
    if (found == m_state.markups.cend()) {
        return;
    }
    const ostrel::Rect2 b = found->bounds();
    // A margin of 24 on each side: the corner moves by 24 and the size grows by 48, so a 50 by 20
    // box at (100, 100) becomes 98 by 68 at (76, 76).
    request(ViewCommand::Reveal{found->pageIndex, ostrel::Rect2{b.x - 24, b.y - 24, b.width + 48, b.height + 48}});
}

std::vector<BookmarkItem> DocumentSession::bookmarks() const {
    return BookmarkItem::fromOutline(m_document.outlineRoot());
}

} // namespace kestrin
