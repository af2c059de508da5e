#include "canvas/PdfTileCache.h"

#include "pdf/PdfPage.h"

#include <algorithm>
#include <atomic>

namespace kestrin {

size_t qHash(const PdfTileCache::Key& key, size_t seed) noexcept {
    return qHashMulti(seed, key.page, key.scale, key.column, key.row);
}

namespace {

struct Registered {
    std::weak_ptr<const void> document;
    std::shared_ptr<PdfTileCache> cache;
};

// Caches of open documents; an entry goes with the first lookup after its document closed.
std::vector<Registered>& registry() {
    static std::vector<Registered> entries;
    return entries;
}

} // namespace

std::shared_ptr<PdfTileCache> PdfTileCache::forDocument(const PdfDocument& document) {
    std::vector<Registered>& entries = registry();
    std::erase_if(entries, [](const Registered& r) { return r.document.expired(); });
    const std::shared_ptr<const void> self = document.lifetime().lock();
    for (const Registered& r : entries) {
        if (r.document.lock() == self) {
            return r.cache;
        }
    }
    entries.push_back({document.lifetime(), std::make_shared<PdfTileCache>()});
    return entries.back().cache;
}

std::vector<PdfTileCache::PageGeometry> PdfTileCache::readGeometry(const PdfDocument& document) {
    std::vector<PageGeometry> result;
    const std::vector<PdfDocument::PageFrame> frames = document.pageFrames();
    result.reserve(frames.size());
    for (const PdfDocument::PageFrame& frame : frames) {
        result.push_back({frame.size, frame.transform});
    }
    return result;
}

const std::vector<PdfTileCache::PageGeometry>& PdfTileCache::geometry(const PdfDocument& document) {
    if (!m_geometryRead) {
        m_geometry = readGeometry(document);
        m_geometryRead = true;
    }
    return m_geometry;
}

std::vector<int> PdfTileCache::reloadGeometry(const PdfDocument& document) {
    std::vector<PageGeometry> fresh = readGeometry(document);
    std::vector<int> changed;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        if (i >= m_geometry.size() || fresh[i].size != m_geometry[i].size ||
            fresh[i].transform != m_geometry[i].transform) {
            changed.push_back(static_cast<int>(i));
        }
    }
    m_geometry = std::move(fresh);
    m_geometryRead = true;
    for (int page : changed) {
        retirePage(page);
    }
    return changed;
}

PdfTileCache::Tile* PdfTileCache::find(const Key& key) {
    auto it = m_tiles.find(key);
    if (it == m_tiles.end()) {
        return nullptr;
    }
    touch(*it);
    return &*it;
}

void PdfTileCache::account(const QImage& image, int sign) {
    // Its own pixels: a tile cut from a render of several shares that render's rows.
    m_bytes += sign * qint64(image.width()) * image.height() * (image.depth() / 8);
}

void PdfTileCache::storeBase(const Key& key, quint64 generation, QImage image, quint64 signature) {
    if (generation != this->generation(key.page)) {
        return;
    }
    Tile& tile = m_tiles[key];
    account(tile.base, -1);
    tile.base = std::move(image);
    tile.baseSignature = signature;
    tile.hasBase = true;
    account(tile.base, +1);
    touch(tile);
    evict();
}

void PdfTileCache::storeComposed(const Key& key, quint64 generation, QImage image, quint64 stamp, qint64 from) {
    if (generation != this->generation(key.page)) {
        return;
    }
    Tile& tile = m_tiles[key];
    account(tile.composed, -1);
    tile.composed = std::move(image);
    tile.composedStamp = stamp;
    tile.composedFrom = from;
    account(tile.composed, +1);
    touch(tile);
    evict();
}

void PdfTileCache::dropComposed(const Key& key) {
    auto it = m_tiles.find(key);
    if (it != m_tiles.end() && !it->composed.isNull()) {
        account(it->composed, -1);
        it->composed = QImage();
        it->composedStamp = 0;
        it->composedFrom = 0;
    }
}

std::vector<std::pair<PdfTileCache::Key, const PdfTileCache::Tile*>> PdfTileCache::tilesOfPage(int page) const {
    std::vector<std::pair<Key, const Tile*>> result;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        if (it.key().page == page && it->hasBase) {
            result.emplace_back(it.key(), &*it);
        }
    }
    return result;
}

quint64 PdfTileCache::generation(int page) const {
    return m_generations.value(page, 0);
}

void PdfTileCache::retirePage(int page) {
    ++m_generations[page];
    m_signatures.remove(page);
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (it.key().page == page) {
            account(it->base, -1);
            account(it->composed, -1);
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
}

quint64 PdfTileCache::revisionOf(const ostrel::Markup& markup) {
    static std::atomic<quint64> counter{0};
    Revision& r = m_revisions[markup.id];
    if (r.revision == 0 || !(r.markup == markup)) {
        r.markup = markup;
        r.revision = ++counter;
    }
    return r.revision;
}

void PdfTileCache::setLimit(qint64 bytes) {
    m_limit = bytes;
    evict();
}

void PdfTileCache::evict() {
    while (m_bytes > m_limit) {
        auto oldest = m_tiles.end();
        for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
            if (it->lastUse < m_paintStart && (oldest == m_tiles.end() || it->lastUse < oldest->lastUse)) {
                oldest = it;
            }
        }
        if (oldest == m_tiles.end()) {
            return;  // all on screen
        }
        account(oldest->base, -1);
        account(oldest->composed, -1);
        m_tiles.erase(oldest);
    }
}

} // namespace kestrin
