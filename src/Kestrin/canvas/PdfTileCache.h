#pragma once

#include "markup/Markup.h"
#include "pdf/PdfDocument.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QTransform>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

// What the views of one document have rendered of it, kept as long as the document lives, so a
// view made anew (the editor layout is rebuilt at every tab switch) shows its pages at once.
//
// A tile is a square of a page's pixels at one device scale: the page content with the foreign
// annotations as MuPDF draws them (base), and, where markups meet it, a copy of the base with
// those markups drawn over it (composed, by MarkupDrawing): an edit composes again only the
// tiles it touches, and painting a tile is one opaque copy whatever it shows. Tiles are
// opaque RGB32, so the main thread blits them instead of blending.
// Bounded in bytes, those of the renders the tiles are cut from; the least recently painted
// tiles go first.
//
// Main thread only: renders run on workers and hand their images back through the main thread.
// The cache of a closed document is let go on a worker.
class PdfTileCache {
public:
    static constexpr int kTileSize = 512;  // device pixels
    // Two or three screens of tiles at 1600 x 1000 with markups on them (a tile with markups is
    // kept twice, without and with them): enough to scroll back and zoom without rendering
    // again, without a long document pushing the program's memory past 300 MB.
    static constexpr qint64 kDefaultLimit = qint64(40) << 20;

    // The one cache of the document's views (made on first use).
    static std::shared_ptr<PdfTileCache> forDocument(const PdfDocument& document);

    struct Key {
        int page = 0;
        double scale = 0;  // device pixels per point
        int column = 0;
        int row = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };

    struct Tile {
        QImage base;                // null until rendered; white when MuPDF failed
        quint64 baseSignature = 0;  // annotations MuPDF drew (see pageSignature)
        // Those annotations, in drawing order (shared by the tiles of one render), and the ones
        // of them that may show in the tile, sorted.
        std::shared_ptr<const std::vector<int>> baseDrawn;
        std::vector<int> baseReaching;
        std::vector<QRect> baseReach;  // the pixels each of those may change, when known
        bool hasBase = false;
        QImage composed;            // base and markups; null when no markup meets the tile
        quint64 composedStamp = 0;  // which markup revisions it shows
        qint64 composedFrom = 0;    // the cacheKey() of the base it was made from
        quint64 lastUse = 0;
        qint64 baseBuffer = 0;      // Buffer ids, 0 for none
        qint64 composedBuffer = 0;
    };

    // Shown geometry of every page, read once from the page dictionaries (no page is loaded).
    struct PageGeometry {
        QSizeF size;           // points, rotation applied
        QTransform transform;  // user space to device space (points)
    };
    // `document` is the cache's own (a cache never keeps its document alive).
    const std::vector<PageGeometry>& geometry(const PdfDocument& document);
    // Reads the geometry again (after a rotation); answers the pages whose geometry changed,
    // whose tiles are then retired.
    std::vector<int> reloadGeometry(const PdfDocument& document);

    // The memory an image's pixels live in: its own, or the render of a row of tiles it was cut
    // from (cut()), which stays whole while any tile of it is kept and is counted once.
    struct Buffer {
        qint64 id = 0;  // cacheKey() of the image that owns the pixels
        qint64 bytes = 0;
        static Buffer of(const QImage& image) { return {image.cacheKey(), image.sizeInBytes()}; }
    };
    // `part` of `image` as an image of its own over the same pixels, which it keeps alive:
    // copying would touch every page of fresh memory once more, and fresh pages are slow to come.
    static QImage cut(const QImage& image, const QRect& part);

    Tile* find(const Key& key);
    // A paint begins: the tiles it finds are kept whatever the limit until the next paint
    // begins, or a view larger than the limit would evict its own tiles and render forever.
    void beginPaint() { m_paintStart = m_clock + 1; }
    // Stored only when the page's generation is still `generation` (no rotation since). An image
    // cut from a larger one names that one's buffer; without, the image is its own.
    void storeBase(const Key& key, quint64 generation, QImage image, quint64 signature);
    void storeBase(const Key& key, quint64 generation, QImage image, quint64 signature, const Buffer& buffer,
                   std::shared_ptr<const std::vector<int>> drawn = {}, std::vector<int> reaching = {},
                   std::vector<QRect> reach = {});
    void storeComposed(const Key& key, quint64 generation, QImage image, quint64 stamp, qint64 from);
    void storeComposed(const Key& key, quint64 generation, QImage image, quint64 stamp, qint64 from,
                       const Buffer& buffer);
    // When no markup meets the tile any more.
    void dropComposed(const Key& key);
    // Tiles of the page at every scale, to paint something until the right ones arrive.
    std::vector<std::pair<Key, const Tile*>> tilesOfPage(int page) const;

    // Bumped when a page's tiles are retired; renders started before are dropped.
    quint64 generation(int page) const;
    void retirePage(int page);

    // The annotations MuPDF last drew on the page (object numbers MuPDF draws, hashed); 0 =
    // unknown. Base tiles of another signature are stale.
    quint64 pageSignature(int page) const { return m_signatures.value(page, 0); }
    // Those annotations, in drawing order; null when not known.
    std::shared_ptr<const std::vector<int>> pageDrawn(int page) const { return m_drawn.value(page); }
    // With the annotations themselves, in drawing order, when known.
    void setPageSignature(int page, quint64 signature, std::shared_ptr<const std::vector<int>> drawn = {}) {
        m_signatures[page] = signature;
        m_drawn[page] = std::move(drawn);
    }
    // Whether the tile's base shows the page as MuPDF draws it now: drawn with the same
    // annotations, or with more of which none that MuPDF no longer draws reaches the tile (an
    // annotation taken off the page leaves the tiles it never reached as they are).
    bool baseCurrent(const Tile& tile, int page) const;
    // For a base of the tile at `pixels` that drew the annotations `then`, of which `reaching`
    // (sorted) may change the pixels `reach` (in the same order): the part to draw again to
    // show the page as MuPDF draws it with `now`, where the annotations no longer drawn reached
    // (empty when none did). None when the whole tile must be drawn again: an annotation drawn
    // now was not drawn then, or not in that order, or what one no longer drawn reached is not
    // known.
    static std::optional<QRect> partToRedraw(const std::vector<int>& then, const std::vector<int>& reaching,
                                             const std::vector<QRect>& reach, const std::vector<int>& now,
                                             const QRect& pixels);

    // Revisions of the markups' values, in the list's order, shared by the document's views: a
    // markup equal to the last value seen with its id keeps that one's revision, a changed or
    // new one gets a new revision. Never 0. The list is kept (shared, not copied) to compare
    // the next one with; markups it drops are kept as copies, should they come back.
    std::vector<quint64> revisionsOf(const QList<ostrel::Markup>& markups);

    // The buffers of the kept tiles' images, each counted once.
    qint64 bytes() const { return m_bytes; }
    void setLimit(qint64 bytes);

    PdfTileCache() = default;

private:
    void touch(Tile& tile) { tile.lastUse = ++m_clock; }
    void hold(qint64& slot, const QImage& image, const Buffer& buffer);
    void release(qint64& slot);
    void forget(Tile& tile) {
        release(tile.baseBuffer);
        release(tile.composedBuffer);
    }
    void evict();

    static std::vector<PageGeometry> readGeometry(const PdfDocument& document);

    std::vector<PageGeometry> m_geometry;
    bool m_geometryRead = false;
    QHash<Key, Tile> m_tiles;
    QHash<int, quint64> m_generations;
    QHash<int, quint64> m_signatures;
    QHash<int, std::shared_ptr<const std::vector<int>>> m_drawn;
    QList<ostrel::Markup> m_seen;  // the last list revised
    std::vector<quint64> m_seenRevisions;
    struct Revision {
        ostrel::Markup markup;
        quint64 revision = 0;
    };
    QHash<QUuid, Revision> m_gone;  // markups seen before and not in m_seen
    struct Held {
        qint64 bytes = 0;
        int tiles = 0;
    };
    QHash<qint64, Held> m_buffers;  // by Buffer id, while tiles keep them
    qint64 m_bytes = 0;
    qint64 m_limit = kDefaultLimit;
    quint64 m_clock = 0;
    quint64 m_paintStart = 0;

    friend size_t qHash(const Key& key, size_t seed) noexcept;
};

size_t qHash(const PdfTileCache::Key& key, size_t seed = 0) noexcept;

} // namespace kestrin
