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
    for (int pageIndex : pages) {
        const auto found = m_pages.constFind(pageIndex);
        if (found == m_pages.constEnd()) {
            continue;
        }
        for (const Markup& m : found->markups) {
            m_pagesOf.remove(m.id, pageIndex);
        }
        m_pages.erase(found);
    }
    for (const Markup& m : markups) {
        const auto copy = shown.isEmpty() ? shown.constEnd() : shown.constFind(m.id);
        const Markup& s = copy == shown.constEnd() ? m : *copy;
        if (pages.contains(s.pageIndex)) {
            m_pages[s.pageIndex].markups.append(s);
            m_pagesOf.insert(s.id, s.pageIndex);
        }
    }
}

QList<Markup> MarkupsByPage::page(int pageIndex) const {
    const auto found = m_pages.constFind(pageIndex);
    return found == m_pages.constEnd() ? QList<Markup>() : found->markups;
}

const MarkupHitIndex* MarkupsByPage::indexOf(int pageIndex) const {
    const auto found = m_pages.constFind(pageIndex);
    if (found == m_pages.constEnd()) {
        return nullptr;
    }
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
