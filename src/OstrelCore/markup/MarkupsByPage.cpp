/*
 * Keeps two maps in step: page number to that page's markups, and markup id to the pages it is on.
 * reset rebuilds both, while update refills only the named pages and drops their hit indexes.
 * topmost and intersecting go through indexOf, which builds a missing index on demand, and give an
 * empty result for a page without markups.
 */
#include "markup/MarkupsByPage.h"

#include <span>

namespace ostrel {

void MarkupsByPage::reset(const QList<Markup>& markups) {
    m_pages.clear();
    m_pagesOf.clear();
    m_pagesOf.reserve(markups.size());
    for (const Markup& m : markups) {
        m_pages[m.pageIndex].markups.append(m);
        m_pagesOf.insert(m.id, m.pageIndex);
    }
}

void MarkupsByPage::update(const QList<Markup>& markups, const QSet<int>& pages, const QHash<QUuid, Markup>& shown) {
    if (pages.isEmpty()) {
        return;
    }
    // Each page's list is filled again in place: a page of a thousand markups is a few hundred
    // kilobytes, and a fresh block of that size at every edit is faulted in page by page.
    QHash<int, qsizetype> filled;
    // The old ids have to leave m_pagesOf before the lists are overwritten, because the lists are
    // the only record of what was there. Removing the pair of id and page keeps the entries the
    // same id has on other pages.
    for (int pageIndex : pages) {
        const auto found = m_pages.find(pageIndex);
        if (found == m_pages.end()) {
            continue;
        }
        for (const Markup& m : std::as_const(found->markups)) {
            m_pagesOf.remove(m.id, pageIndex);
        }
        found->index.reset();
        filled.insert(pageIndex, 0);
    }
    for (const Markup& m : markups) {
        const auto copy = shown.isEmpty() ? shown.constEnd() : shown.constFind(m.id);
        const Markup& s = copy == shown.constEnd() ? m : *copy;
        if (!pages.contains(s.pageIndex)) {
            continue;
        }
        QList<Markup>& list = m_pages[s.pageIndex].markups;
        // Counts the slots refilled so far; a page that had no markups starts here at 0. If a page
        // held three markups and now gets two, the first two slots are overwritten and the final
        // resize to 2 cuts off the third.
        qsizetype& count = filled[s.pageIndex];
        if (count < list.size()) {
            list[count] = s;
        } else {
            list.append(s);
        }
        ++count;
        m_pagesOf.insert(s.id, s.pageIndex);
    }
    for (auto it = filled.constBegin(); it != filled.constEnd(); ++it) {
        const auto page = m_pages.find(it.key());
        // Nothing was put back on this page, so its entry goes, which keeps m_pages to pages with
        // markups.
        if (*it == 0) {
            m_pages.erase(page);
        } else {
            page->markups.resize(*it);
        }
    }
}

// The returned list shares its data with the stored one. While a caller holds it, refilling the
// page has to detach first, which costs a copy.
QList<Markup> MarkupsByPage::page(int pageIndex) const {
    const auto found = m_pages.constFind(pageIndex);
    return found == m_pages.constEnd() ? QList<Markup>() : found->markups;
}

const MarkupHitIndex* MarkupsByPage::indexOf(int pageIndex) const {
    const auto found = m_pages.constFind(pageIndex);
    if (found == m_pages.constEnd()) {
        return nullptr;
    }
    // The index member is mutable, so this const method can fill it in. The pointer handed out is
    // valid until the page is next updated or everything is reset.
    if (!found->index) {
        const QList<Markup>& list = found->markups;
        found->index = std::make_shared<const MarkupHitIndex>(
            std::span<const Markup>(list.constData(), std::size_t(list.size())), pageIndex);
    }
    return found->index.get();
}

std::optional<Markup> MarkupsByPage::topmost(int pageIndex, const Vec2& point, double tolerance) const {
    const MarkupHitIndex* index = indexOf(pageIndex);
    return index ? index->topmost(point, tolerance) : std::nullopt;
}

QList<Markup> MarkupsByPage::intersecting(int pageIndex, const Rect2& rect) const {
    const MarkupHitIndex* index = indexOf(pageIndex);
    return index ? index->intersecting(rect) : QList<Markup>();
}

} // namespace ostrel
