#pragma once

#include "geometry/Rect2.h"
#include "geometry/Vec2.h"
#include "markup/Markup.h"
#include "markup/MarkupHitIndex.h"

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QSet>
#include <QUuid>

#include <memory>
#include <optional>

namespace ostrel {

// The markups of a document's list grouped by page, each page's in list order, so that one page's
// markups are reached without walking the thousands of the others. Kept up to date by whoever
// changes the list: it names the pages that changed and only those are taken anew. Each page has
// a hit index, made the first time the page is asked about and dropped when the page changes.
// Main thread only: asking makes indexes.
class MarkupsByPage {
public:
    // Every page taken anew from `markups`.
    void reset(const QList<Markup>& markups);
    // The listed pages taken anew from `markups`, each markup replaced by its copy in `shown`
    // when it has one (and grouped by the copy's page); the other pages are left as they are.
    void update(const QList<Markup>& markups, const QSet<int>& pages, const QHash<QUuid, Markup>& shown = {});

    // The page's markups in list order; empty for a page without any.
    QList<Markup> page(int pageIndex) const;
    // The pages that hold a markup with that id.
    QList<int> pagesOf(const QUuid& id) const { return m_pagesOf.values(id); }

    // MarkupHitTesting::topmost and intersecting over the list, through the page's index.
    std::optional<Markup> topmost(int pageIndex, const Vec2& point, double tolerance) const;
    QList<Markup> intersecting(int pageIndex, const Rect2& rect) const;

private:
    struct Page {
        QList<Markup> markups;
        mutable std::shared_ptr<const MarkupHitIndex> index;
    };
    const MarkupHitIndex* indexOf(int pageIndex) const;

    QHash<int, Page> m_pages; // pages with markups only
    QMultiHash<QUuid, int> m_pagesOf;
};

} // namespace ostrel
