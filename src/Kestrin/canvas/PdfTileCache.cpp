/*
 * Keeps the drawn tiles of one document, each with a base image and a composed one, and drops the
 * least recently used when their buffers exceed a byte limit. Whoever draws a tile passes along
 * the page's generation; retirePage raises it, so images begun before that are refused on arrival.
 * Revisions tell which markups changed between two lists. When the annotations drawn on a page
 * change, baseCurrent judges whether an old base still holds, and partToRedraw works out which
 * part of it does not.
 */
#include "canvas/PdfTileCache.h"

#include "pdf/PdfPage.h"

#include <QThreadPool>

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

// Caches are matched by the document's lifetime handle, which the registry holds weakly, so a
// cache does not keep its document open.
std::shared_ptr<PdfTileCache> PdfTileCache::forDocument(const PdfDocument& document) {
    std::vector<Registered>& entries = registry();
    // Closed documents' caches end on a worker: unmapping their tiles (up to the limit's worth)
    // and freeing their markups would hold up the document being shown.
    std::vector<std::shared_ptr<PdfTileCache>> closed;
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->document.expired()) {
            closed.push_back(std::move(it->cache));
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    if (!closed.empty()) {
        // This gives up the registry's references; a cache that is still held elsewhere lives on.
        QThreadPool::globalInstance()->start([closed = std::move(closed)]() mutable { closed.clear(); });
    }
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

// Read at the first call and then kept. Later changes to the document show after reloadGeometry,
// which replaces the contents behind this reference.
const std::vector<PdfTileCache::PageGeometry>& PdfTileCache::geometry(const PdfDocument& document) {
    if (!m_geometryRead) {
        m_geometry = readGeometry(document);
        m_geometryRead = true;
    }
    return m_geometry;
}

// Returns the pages whose size or transform differs, and retires them, since their tiles were
// drawn for the old frame. A page beyond the old list counts as changed: with three pages before
// and four now, page 3 is reported. Before any geometry was read, that goes for every page.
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

// A lookup counts as a use and so puts off eviction. The pointer holds until a store, an eviction
// or a retired page changes the table.
PdfTileCache::Tile* PdfTileCache::find(const Key& key) {
    auto it = m_tiles.find(key);
    if (it == m_tiles.end()) {
        return nullptr;
    }
    touch(*it);
    return &*it;
}

// Makes a view into the image without copying pixels. The heap copy of the QImage shares the data
// and keeps it alive until the last image using the view lets go, when the cleanup function
// deletes it. Rows still step by the full image's line length. In a 32-bit image a part at (256,
// 0) starts 1024 bytes in. The part has to lie inside the image, as nothing here clips it.
QImage PdfTileCache::cut(const QImage& image, const QRect& part) {
    const uchar* first = image.constBits() + qsizetype(part.top()) * image.bytesPerLine() +
                         qsizetype(part.left()) * (image.depth() / 8);
    auto* owner = new QImage(image);
    return QImage(first, part.width(), part.height(), image.bytesPerLine(), image.format(),
                  [](void* info) { delete static_cast<QImage*>(info); }, owner);
}

// A buffer's bytes count once, with the first tile that holds it, and are given back in release
// with the last. Four tiles cut from one buffer of 4 MB add 4 MB in all. A slot of 0 means no
// buffer, so ids must not be 0.
void PdfTileCache::hold(qint64& slot, const QImage& image, const Buffer& buffer) {
    if (image.isNull()) {
        return;
    }
    Held& held = m_buffers[buffer.id];
    if (held.tiles++ == 0) {
        held.bytes = buffer.bytes;
        m_bytes += buffer.bytes;
    }
    slot = buffer.id;
}

void PdfTileCache::release(qint64& slot) {
    if (slot == 0) {
        return;
    }
    if (auto it = m_buffers.find(slot); it != m_buffers.end() && --it->tiles == 0) {
        m_bytes -= it->bytes;
        m_buffers.erase(it);
    }
    slot = 0;
}

void PdfTileCache::storeBase(const Key& key, quint64 generation, QImage image, quint64 signature) {
    // Taken before the move, which would leave `image` empty.
    const Buffer own = Buffer::of(image);
    storeBase(key, generation, std::move(image), signature, own);
}

void PdfTileCache::storeBase(const Key& key, quint64 generation, QImage image, quint64 signature,
                             const Buffer& buffer, std::shared_ptr<const std::vector<int>> drawn,
                             std::vector<int> reaching, std::vector<QRect> reach) {
    // The page was retired after this image was begun, so it no longer fits.
    if (generation != this->generation(key.page)) {
        return;
    }
    Tile& tile = m_tiles[key];
    // hold overwrites the slot without looking at it, so the old buffer has to be released first
    // or its bytes would stay counted.
    release(tile.baseBuffer);
    tile.base = std::move(image);
    tile.baseSignature = signature;
    tile.baseDrawn = std::move(drawn);
    tile.baseReaching = std::move(reaching);
    tile.baseReach = std::move(reach);
    tile.hasBase = true;
    hold(tile.baseBuffer, tile.base, buffer);
    touch(tile);
    // Last, because evicting can erase entries from the table and `tile` is a reference into it.
    evict();
}

void PdfTileCache::storeComposed(const Key& key, quint64 generation, QImage image, quint64 stamp, qint64 from) {
    const Buffer own = Buffer::of(image);
    storeComposed(key, generation, std::move(image), stamp, from, own);
}

void PdfTileCache::storeComposed(const Key& key, quint64 generation, QImage image, quint64 stamp, qint64 from,
                                 const Buffer& buffer) {
    if (generation != this->generation(key.page)) {
        return;
    }
    Tile& tile = m_tiles[key];
    release(tile.composedBuffer);
    tile.composed = std::move(image);
    tile.composedStamp = stamp;
    tile.composedFrom = from;
    hold(tile.composedBuffer, tile.composed, buffer);
    touch(tile);
    evict();
}

// The base stays, so the tile can be composed again without drawing the page anew.
void PdfTileCache::dropComposed(const Key& key) {
    auto it = m_tiles.find(key);
    if (it != m_tiles.end() && !it->composed.isNull()) {
        release(it->composedBuffer);
        it->composed = QImage();
        it->composedStamp = 0;
        it->composedFrom = 0;
    }
}

std::vector<std::pair<PdfTileCache::Key, const PdfTileCache::Tile*>> PdfTileCache::tilesOfPage(int page) const {
    std::vector<std::pair<Key, const Tile*>> result;
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        // Tiles without a base are left out, even when they hold a composed image.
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
    // Turns away images still being drawn for this page; the loop below removes those already
    // stored.
    ++m_generations[page];
    m_signatures.remove(page);
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (it.key().page == page) {
            forget(*it);
            it = m_tiles.erase(it);
        } else {
            ++it;
        }
    }
}

// Gives each markup a number that stays while its content does, in the order of the list. It looks
// for the markup at the same place in the last list, then anywhere in it by id, then among those
// that left. Say A, B, C have 1, 2, 3: editing B gives 1, 4, 3, deleting it 1, 3, and bringing it
// back as it was 1, 4, 3 again.
std::vector<quint64> PdfTileCache::revisionsOf(const QList<ostrel::Markup>& markups) {
    // Shared by all caches and raised before use, so numbers do not repeat between documents and 0
    // is free to mean that none was found.
    static std::atomic<quint64> counter{0};
    // The list seen last, still shared: nothing in it can have changed.
    if (markups.constData() == m_seen.constData() && markups.size() == m_seen.size()) {
        return m_seenRevisions;
    }
    std::vector<quint64> revisions(std::size_t(markups.size()), 0);
    std::vector<bool> stays(std::size_t(m_seen.size()), false);
    QHash<QUuid, qsizetype> seenAt;  // made only when the order changed
    for (qsizetype k = 0; k < markups.size(); ++k) {
        const ostrel::Markup& m = markups.at(k);
        qsizetype was = k < m_seen.size() && m_seen.at(k).id == m.id ? k : -1;
        if (was < 0 && !m_seen.isEmpty()) {
            if (seenAt.isEmpty()) {
                seenAt.reserve(m_seen.size());
                for (qsizetype j = m_seen.size() - 1; j >= 0; --j) {
                    seenAt.insert(m_seen.at(j).id, j);  // the first of equal ids wins
                }
            }
            was = seenAt.value(m.id, -1);
        }
        quint64 revision = 0;
        if (was >= 0) {
            // Set even when the content changed: an edited markup is still in the list and must
            // not be filed under m_gone.
            stays[std::size_t(was)] = true;
            if (m_seen.at(was) == m) {
                revision = m_seenRevisions[std::size_t(was)];
            }
        } else if (auto it = m_gone.find(m.id); it != m_gone.end()) {
            if (it->markup == m) {
                revision = it->revision;
            }
            // Erased whether or not it matched, since the markup is in the list again and m_seen
            // takes over.
            m_gone.erase(it);
        }
        revisions[std::size_t(k)] = revision != 0 ? revision : ++counter;
    }
    // Markups that left keep their number here, for the case that they come back unchanged.
    for (qsizetype j = 0; j < m_seen.size(); ++j) {
        if (!stays[std::size_t(j)]) {
            m_gone.insert(m_seen.at(j).id, Revision{m_seen.at(j), m_seenRevisions[std::size_t(j)]});
        }
    }
    // Holding the list shared keeps its storage in place, so no other list can turn up at the same
    // address. The pointer comparison at the top depends on that.
    m_seen = markups;
    m_seenRevisions = revisions;
    return revisions;
}

void PdfTileCache::setLimit(qint64 bytes) {
    m_limit = bytes;
    evict();
}

void PdfTileCache::evict() {
    while (m_bytes > m_limit) {
        auto oldest = m_tiles.end();
        for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
            // Tiles used since m_paintStart are spared, so the total can stay over the limit until
            // a later call.
            if (it->lastUse < m_paintStart && (oldest == m_tiles.end() || it->lastUse < oldest->lastUse)) {
                oldest = it;
            }
        }
        if (oldest == m_tiles.end()) {
            return;  // all on screen
        }
        // Its buffers stay while other tiles cut from them do: those go next, being as old.
        forget(*oldest);
        m_tiles.erase(oldest);
    }
}

bool PdfTileCache::baseCurrent(const Tile& tile, int page) const {
    const quint64 signature = pageSignature(page);
    // Without a base the answer is false. A signature of 0 gives nothing to compare with, so an
    // existing base stands.
    if (!tile.hasBase || signature == 0 || tile.baseSignature == signature) {
        return tile.hasBase;
    }
    const std::shared_ptr<const std::vector<int>> now = m_drawn.value(page);
    if (!now || !tile.baseDrawn) {
        return false;
    }
    // Every annotation drawn now was drawn then, in the same order, and those no longer drawn
    // never reached the tile.
    std::size_t matched = 0;
    // Say 3, 5, 8 were drawn then and 3, 8 are now: the base holds if 5 did not reach the tile.
    // With 3, 8, 9 now, 9 finds no match and the base is out of date. The binary search needs
    // baseReaching in ascending order.
    for (int number : *tile.baseDrawn) {
        if (matched < now->size() && (*now)[matched] == number) {
            ++matched;
        } else if (std::binary_search(tile.baseReaching.begin(), tile.baseReaching.end(), number)) {
            return false;
        }
    }
    return matched == now->size();
}

// Walks the two lists as baseCurrent does, but gathers the areas of annotations that are gone
// instead of giving up at the first. No value means the part cannot be told from these lists; an
// empty rectangle means nothing needs redrawing. If 3, 5, 8 became 3, 8, the result is the area of
// 5, cut to `pixels`.
std::optional<QRect> PdfTileCache::partToRedraw(const std::vector<int>& then, const std::vector<int>& reaching,
                                                const std::vector<QRect>& reach, const std::vector<int>& now,
                                                const QRect& pixels) {
    // The two lists run in parallel, so with different lengths an area could not be matched to its
    // number.
    if (reach.size() != reaching.size()) {
        return std::nullopt;
    }
    QRect part;
    std::size_t matched = 0;
    for (int number : then) {
        if (matched < now.size() && now[matched] == number) {
            ++matched;
        } else if (const auto it = std::lower_bound(reaching.begin(), reaching.end(), number);
                   it != reaching.end() && *it == number) {
            part |= reach[std::size_t(it - reaching.begin())];
        }
    }
    // Something is drawn now that was not then, or the order changed, and `reach` has no area for
    // that.
    if (matched != now.size()) {
        return std::nullopt;
    }
    return part & pixels;
}

} // namespace kestrin
