#include <gtest/gtest.h>

#include "canvas/PdfTileCache.h"
#include "markup/MarkupSamples.h"

#include <cstring>
#include <map>
#include <optional>

using namespace kestrin;

namespace {

ostrel::Markup box(int serial, double x) {
    ostrel::Markup m = ostrel::samples::sampleMarkup(ostrel::MarkupKind::rectangle);
    m.id = QUuid::createUuidV5(QUuid(), QString::number(serial));
    m.geometry = ostrel::MarkupGeometry::Rectangle{{x, 100, 50, 40}};
    return m;
}

// The same values in a list of its own, sharing nothing with `list`.
QList<ostrel::Markup> copied(const QList<ostrel::Markup>& list) {
    QList<ostrel::Markup> copy;
    for (const ostrel::Markup& m : list) {
        copy.append(m);
    }
    return copy;
}

} // namespace

// A composed tile is reused while its stamp of revisions holds: a revision must follow the
// markup's value, whatever the order of the list, a copy of it, or a markup that left and came
// back. Markups of the same letter share a revision; each other letter has one of its own.
TEST(PdfTileCache, RevisionsFollowEachMarkupsValue) {
    const ostrel::Markup a = box(1, 10);
    const ostrel::Markup b = box(2, 200);
    const ostrel::Markup c = box(3, 400);
    const ostrel::Markup movedA = box(1, 30);
    ostrel::Markup recolouredB = b;
    recolouredB.style.stroke = ostrel::RGBA{1, 0, 0, 1};
    const QList<ostrel::Markup> first = {a, b, c};

    const struct {
        const char* what;
        QList<ostrel::Markup> markups;
        const char* revisions;  // one letter per markup
    } steps[] = {
        {"shown", first, "abc"},
        {"the same list again", first, "abc"},
        {"equal values in a list of their own", copied(first), "abc"},
        {"a moved", {movedA, b, c}, "dbc"},
        {"reordered", {c, movedA, b}, "cdb"},
        {"a removed", {c, b}, "cb"},
        {"a back as it left", {movedA, c, b}, "dcb"},
        {"b recoloured", {movedA, c, recolouredB}, "dce"},
    };
    PdfTileCache cache;
    std::map<char, quint64> named;
    std::map<quint64, char> names;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<quint64> revisions = cache.revisionsOf(step.markups);
        ASSERT_EQ(revisions.size(), std::strlen(step.revisions));
        for (std::size_t i = 0; i < revisions.size(); ++i) {
            const char name = step.revisions[i];
            EXPECT_NE(revisions[i], 0u);
            const auto [known, isNew] = named.try_emplace(name, revisions[i]);
            EXPECT_EQ(known->second, revisions[i]) << "markup " << i << " should keep revision " << name;
            const auto [owner, unseen] = names.try_emplace(revisions[i], name);
            EXPECT_EQ(owner->second, name) << "markup " << i << " took the revision of " << owner->second;
        }
    }
}

// Tiles are cut from renders of a row of them and keep the whole render in memory while any of
// them is kept: the cache's bytes are those of the renders still held, each counted once, and
// stay within the limit however the rows come and go.
TEST(PdfTileCache, BoundsTheRendersItsTilesAreCutFrom) {
    constexpr int kTile = 64;
    constexpr qint64 kTileBytes = qint64(kTile) * kTile * 4;
    const struct {
        const char* what;
        int tilesPerRow;
        int rows;
        qint64 limitTiles;  // the limit in tiles' bytes
        bool composed;      // each tile also gets a composed copy, cut from a render of its own row
    } cases[] = {
        {"single tiles", 1, 40, 10, false},
        {"rows of four, the limit between rows", 4, 30, 10, false},
        {"rows of three, the limit within a row", 3, 30, 7, false},
        {"rows of four with composed tiles", 4, 30, 20, true},
        {"rows longer than the limit", 8, 6, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PdfTileCache cache;
        cache.setLimit(c.limitTiles * kTileBytes);
        std::map<qint64, std::pair<qint64, qint64>> renderOf;  // tile image cacheKey -> render (id, bytes)
        qint64 largestRender = 0;
        for (int row = 0; row < c.rows; ++row) {
            cache.beginPaint();  // the rows before are off screen
            const auto render = [&] {
                QImage image(kTile * c.tilesPerRow, kTile, QImage::Format_RGB32);
                image.fill(Qt::white);
                return image;
            };
            const QImage base = render();
            const QImage composed = render();
            const PdfTileCache::Buffer baseBuffer = PdfTileCache::Buffer::of(base);
            const PdfTileCache::Buffer composedBuffer = PdfTileCache::Buffer::of(composed);
            largestRender = std::max(largestRender, baseBuffer.bytes + (c.composed ? composedBuffer.bytes : 0));
            for (int column = 0; column < c.tilesPerRow; ++column) {
                const PdfTileCache::Key key{row % 7, 1.0, column, row};
                const QRect part(column * kTile, 0, kTile, kTile);
                QImage tile = c.tilesPerRow == 1 ? base : PdfTileCache::cut(base, part);
                renderOf[tile.cacheKey()] = {baseBuffer.id, baseBuffer.bytes};
                const qint64 from = tile.cacheKey();
                cache.storeBase(key, 0, std::move(tile), 1, baseBuffer);
                if (c.composed) {
                    QImage over = PdfTileCache::cut(composed, part);
                    renderOf[over.cacheKey()] = {composedBuffer.id, composedBuffer.bytes};
                    cache.storeComposed(key, 0, std::move(over), 1, from, composedBuffer);
                }
            }
            // What the kept tiles really hold: each render they were cut from, once.
            std::map<qint64, qint64> held;
            for (int page = 0; page < 7; ++page) {
                for (const auto& [key, tile] : cache.tilesOfPage(page)) {
                    for (const QImage* image : {&tile->base, &tile->composed}) {
                        if (!image->isNull()) {
                            ASSERT_TRUE(renderOf.count(image->cacheKey()));
                            held.insert(renderOf.at(image->cacheKey()));
                        }
                    }
                }
            }
            qint64 heldBytes = 0;
            for (const auto& [id, bytes] : held) {
                heldBytes += bytes;
            }
            EXPECT_EQ(cache.bytes(), heldBytes) << "after row " << row;
            // A row larger than the limit stays while it is the newest, and alone.
            EXPECT_LE(heldBytes, std::max(c.limitTiles * kTileBytes, largestRender)) << "after row " << row;
        }
        // Retiring every page lets every render go.
        for (int page = 0; page < 7; ++page) {
            cache.retirePage(page);
        }
        EXPECT_EQ(cache.bytes(), 0);
    }
}

// What of a stale tile is drawn again: where the annotations no longer drawn reached, within
// the tile; the whole tile when an annotation is drawn that was not, the order changed, or what
// one gone reached is not known.
TEST(PdfTileCache, APartIsDrawnAgainOnlyWhereAnnotationsTakenOffReached) {
    const QRect tile(512, 0, 512, 512);
    const std::vector<int> then{4, 7, 9, 12};
    const std::vector<int> reaching{4, 9, 12};  // 7 never reached the tile
    const std::vector<QRect> reach{QRect(500, 10, 40, 40), QRect(600, 300, 20, 20), QRect(900, 480, 200, 100)};
    const struct {
        const char* what;
        std::vector<int> now;
        std::vector<QRect> reach;
        std::optional<QRect> part;
    } cases[] = {
        {"nothing taken off", then, reach, QRect()},
        {"one that never reached the tile", {4, 9, 12}, reach, QRect()},
        {"one inside", {4, 7, 12}, reach, QRect(600, 300, 20, 20)},
        {"one across the tile's edge", {7, 9, 12}, reach, QRect(512, 10, 28, 40)},
        {"two", {7, 12}, reach, QRect(512, 10, 108, 310)},
        {"two, one beyond the corner", {7, 9}, reach, QRect(512, 10, 512, 502)},
        {"all", {}, reach, QRect(512, 10, 512, 502)},
        {"one added", {4, 7, 9, 12, 13}, reach, std::nullopt},
        {"one drawn again later", {4, 7, 12, 9}, reach, std::nullopt},
        {"areas not known", {4, 7, 12}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PdfTileCache::partToRedraw(then, reaching, c.reach, c.now, tile), c.part);
    }
}
