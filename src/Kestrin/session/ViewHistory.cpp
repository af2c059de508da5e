/*
 * Keeps two stacks around the last reported view: a large enough change pushes the previous view,
 * and jumps trade entries between the stacks. After a jump, record() must receive the restored
 * view to end the suspension.
 */
#include "session/ViewHistory.h"

#include <cmath>

namespace kestrin {

void ViewHistory::record(const ViewSnapshot& view) {
    if (!m_suspended && m_last &&
        (view.page != m_last->page || view.autoScale != m_last->autoScale ||
         std::abs(view.scale - m_last->scale) >= kScaleStep)) {
        m_back.append(*m_last);
        if (m_back.size() > kMaxBack) {
            m_back.removeFirst();
        }
        m_forward.clear();
    }
    // Updated even without a push, so zoom is compared with the last report: 1.00, 1.05, 1.10 adds
    // no entry.
    m_last = view;
    m_suspended = false;
}

std::optional<ViewSnapshot> ViewHistory::goBack() {
    return jump(m_back, m_forward);
}

std::optional<ViewSnapshot> ViewHistory::goForward() {
    return jump(m_forward, m_back);
}

std::optional<ViewSnapshot> ViewHistory::jump(QList<ViewSnapshot>& from, QList<ViewSnapshot>& to) {
    if (!m_last || from.isEmpty()) {
        return std::nullopt;
    }
    const ViewSnapshot target = from.takeLast();
    to.append(*m_last);
    m_suspended = true;
    return target;
}

} // namespace kestrin
