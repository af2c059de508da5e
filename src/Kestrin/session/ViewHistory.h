#pragma once

#include "session/ViewSnapshot.h"

#include <QList>

#include <optional>

namespace kestrin {

// The back-and-forward history of the views a session's PDF view reports.
//
// A report becomes an entry only when it leaves the view recorded before by a page, the
// auto-scale flag, or at least kScaleStep of zoom, so a stream of small zoom steps never fills
// the history. The back stack keeps the newest kMaxBack entries; the forward stack is emptied
// by every new entry and has no limit of its own (it never holds more than back ever did).
// A jump (goBack, goForward) suspends recording until the next report: that report is the
// view jumped to, and pushing it would undo the jump's own bookkeeping.
class ViewHistory {
public:
    static constexpr qsizetype kMaxBack = 40;
    static constexpr double kScaleStep = 0.08;

    // A report of what the view shows now.
    void record(const ViewSnapshot& view);

    // The view to restore, moving the one shown now to the other stack; absent (nothing
    // changed) before the first report or when that stack is empty.
    std::optional<ViewSnapshot> goBack();
    std::optional<ViewSnapshot> goForward();

    bool canGoBack() const { return !m_back.isEmpty(); }
    bool canGoForward() const { return !m_forward.isEmpty(); }
    // The last element is the next one to go to.
    const QList<ViewSnapshot>& backStack() const { return m_back; }
    const QList<ViewSnapshot>& forwardStack() const { return m_forward; }
    const std::optional<ViewSnapshot>& lastRecorded() const { return m_last; }
    bool isSuspended() const { return m_suspended; }

private:
    std::optional<ViewSnapshot> jump(QList<ViewSnapshot>& from, QList<ViewSnapshot>& to);

    QList<ViewSnapshot> m_back;
    QList<ViewSnapshot> m_forward;
    std::optional<ViewSnapshot> m_last;
    bool m_suspended = false;
};

} // namespace kestrin
