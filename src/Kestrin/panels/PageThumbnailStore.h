#pragma once

#include "pdf/PdfDocument.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

namespace kestrin {

// The page thumbnails of one document: a memory cache of rendered images and the set of renders
// in flight. One per document session, which tells it which pages went stale after each edit.
//
// Holds its document weakly: the session owns it. Every invalidation advances a generation (per
// page, or of the whole document), so a render begun before can be recognised and refused when it
// returns. The cache, the in-flight set and the generations are guarded by one mutex; the
// operations are called on the main thread, while renders on other threads may read the
// generations and hand back images.
class PageThumbnailStore {
public:
    PageThumbnailStore();
    PageThumbnailStore(const PageThumbnailStore&) = delete;
    PageThumbnailStore& operator=(const PageThumbnailStore&) = delete;

    // Nothing when it is the store's document already; otherwise takes it (weakly), drops every
    // cached thumbnail and forgets the renders in flight.
    void configure(const PdfDocument& document);
    // Drops every cached thumbnail of the listed pages, at every size. An empty set drops
    // everything and forgets the renders in flight, as clear() does.
    void invalidate(const QSet<int>& pages);
    // Drops every cached thumbnail and forgets the renders in flight.
    void clear();

    // Absent before configure() and once the document is released.
    std::optional<PdfDocument> document() const;

    // Changes whenever the page's thumbnails, or all of the document's, are invalidated.
    quint64 generation(int pageIndex) const;
    // Changes with every configure() with a new document and every full invalidation.
    quint64 documentGeneration() const;

    // The cache itself. Cost is the image's bytes; the keys name a page and a size.
    std::optional<QImage> cachedImage(const QString& key) const;
    void insert(int pageIndex, const QString& key, const QImage& image);
    // Marks a render as in flight; false when that key is in flight already.
    bool beginRender(const QString& key);
    void endRender(const QString& key);
    bool isRendering(const QString& key) const;

private:
    void clearLocked();

    mutable QMutex m_mutex;
    QCache<QString, QImage> m_cache;
    QHash<int, QSet<QString>> m_keysByPage; // may name keys the cache evicted since
    QSet<QString> m_inFlight;
    PdfDocument::WeakRef m_document;
    quint64 m_counter = 0;
    quint64 m_documentGeneration = 0;
    QHash<int, quint64> m_pageGenerations;
};

} // namespace kestrin
