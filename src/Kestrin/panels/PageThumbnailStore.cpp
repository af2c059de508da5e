/*
 * Keeps rendered page images of one document in a size-limited cache, under one mutex. A renderer
 * can note a page's generation, claim the key with beginRender, insert the image and call
 * endRender; a generation that has grown meanwhile tells it that the page was invalidated.
 */
#include "panels/PageThumbnailStore.h"

#include <QMutexLocker>

#include <algorithm>

namespace kestrin {

namespace {

constexpr qsizetype kCacheBytes = 64 * 1024 * 1024;

} // namespace

PageThumbnailStore::PageThumbnailStore() : m_cache(kCacheBytes) {}

void PageThumbnailStore::configure(const PdfDocument& document) {
    QMutexLocker lock(&m_mutex);
    if (m_document.refersTo(document)) {
        return;
    }
    m_document = document.weakRef();
    clearLocked();
}

void PageThumbnailStore::invalidate(const QSet<int>& pages) {
    QMutexLocker lock(&m_mutex);
    if (pages.isEmpty()) {
        clearLocked();
        return;
    }
    for (int page : pages) {
        // A key whose image the cache has already evicted may still be listed; removing it does
        // nothing.
        for (const QString& key : m_keysByPage.take(page)) {
            m_cache.remove(key);
        }
        m_pageGenerations.insert(page, ++m_counter);
    }
}

void PageThumbnailStore::clear() {
    QMutexLocker lock(&m_mutex);
    clearLocked();
}

// The caller must hold m_mutex.
void PageThumbnailStore::clearLocked() {
    m_cache.clear();
    m_keysByPage.clear();
    m_inFlight.clear();
    m_pageGenerations.clear();
    m_documentGeneration = ++m_counter;
}

std::optional<PdfDocument> PageThumbnailStore::document() const {
    QMutexLocker lock(&m_mutex);
    return m_document.lock();
}

quint64 PageThumbnailStore::generation(int pageIndex) const {
    QMutexLocker lock(&m_mutex);
    // The larger number wins. If the document is at 5 and page 3 is then invalidated, page 3 gives
    // 6 and the others 5; a later clear gives 7 for all.
    return std::max(m_documentGeneration, m_pageGenerations.value(pageIndex, 0));
}

quint64 PageThumbnailStore::documentGeneration() const {
    QMutexLocker lock(&m_mutex);
    return m_documentGeneration;
}

std::optional<QImage> PageThumbnailStore::cachedImage(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    if (const QImage* image = m_cache.object(key)) {
        return *image;
    }
    return std::nullopt;
}

void PageThumbnailStore::insert(int pageIndex, const QString& key, const QImage& image) {
    QMutexLocker lock(&m_mutex);
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes());
    // The cache owns the copy and deletes it at once if its cost exceeds the limit; the key is
    // then not recorded for the page.
    if (m_cache.insert(key, new QImage(image), cost)) {
        m_keysByPage[pageIndex].insert(key);
    }
}

bool PageThumbnailStore::beginRender(const QString& key) {
    QMutexLocker lock(&m_mutex);
    if (m_inFlight.contains(key)) {
        return false;
    }
    m_inFlight.insert(key);
    return true;
}

void PageThumbnailStore::endRender(const QString& key) {
    QMutexLocker lock(&m_mutex);
    m_inFlight.remove(key);
}

bool PageThumbnailStore::isRendering(const QString& key) const {
    QMutexLocker lock(&m_mutex);
    return m_inFlight.contains(key);
}

} // namespace kestrin
