// Hit queries over one sheet of 10,000 markups of mixed kinds, all on page 0: the scans of
// MarkupHitTesting, and the same questions through a MarkupHitIndex of the page.

#include "BenchMarkups.h"
#include "markup/MarkupHitIndex.h"
#include "markup/MarkupHitTesting.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace ostrel;

// Built on the first call and shared by the benchmarks here. They fetch it before their timed
// loops, so building it is not measured. The default of one page puts every markup on page 0, the
// page the queries ask for.
const QList<Markup>& sheet() {
    static const QList<Markup> markups = bench::sheetOfMarkups(10000);
    return markups;
}

// The fixed seed gives the scans and the index the same 256 points, so their times compare. The
// ranges repeat the default `area` of sheetOfMarkups and must change with it.
std::vector<Vec2> pointsOnTheSheet() {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> x(0, 2592), y(0, 1728);
    std::vector<Vec2> points(256);
    for (Vec2& p : points) {
        p = {x(rng), y(rng)};
    }
    return points;
}

// Tolerance 8 page points: 8 view points at zoom 1.
void topmostAtRandomPoints(benchmark::State& state) {
    const QList<Markup>& markups = sheet();
    const std::vector<Vec2> points = pointsOnTheSheet();
    std::size_t i = 0;
    // The points are reused in turn, with the 257th query back at the first, so the time is a mean
    // over easy and hard places.
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkupHitTesting::topmost(markups, 0, points[i++ % points.size()], 8));
    }
}
BENCHMARK(topmostAtRandomPoints)->Unit(benchmark::kMicrosecond);

// Off the sheet nothing is hit, so every markup is tested.
void topmostOnEmptySpace(benchmark::State& state) {
    const QList<Markup>& markups = sheet();
    for (auto _ : state) {
        // Far enough out for the longest strays: a pen stroke starting at 0, 0 can reach at most
        // -590 in x and -885 in y before turning.
        benchmark::DoNotOptimize(MarkupHitTesting::topmost(markups, 0, {-5000, -5000}, 8));
    }
}
BENCHMARK(topmostOnEmptySpace)->Unit(benchmark::kMicrosecond);

// The bound of a miss in the thick of the sheet: every markup is tested at a point
// among them, none skipped by an early hit.
void everyMarkupTestedAtRandomPoints(benchmark::State& state) {
    const QList<Markup>& markups = sheet();
    const std::vector<Vec2> points = pointsOnTheSheet();
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec2 p = points[i++ % points.size()];
        int hit = 0;
        for (const Markup& m : markups) {
            // Summing the hits gives each call a result that is used, so the compiler cannot drop
            // the tests.
            hit += MarkupHitTesting::hits(m, p, 8) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(everyMarkupTestedAtRandomPoints)->Unit(benchmark::kMicrosecond);

// Points among the markups where nothing is hit: the pointer over empty paper.
// Boxes and clouds are caught anywhere inside, so such points are few on this sheet.
std::vector<Vec2> missesAmongTheMarkups() {
    // Draws random points and keeps those the plain scan misses, until it has 64 or has tried
    // 100,000. The limit ends the search on a crowded sheet, so the list may be short or empty.
    // The tolerance of 8 must match the one in the benchmarks that use these points, or some of
    // them could become hits.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> x(0, 2592), y(0, 1728);
    std::vector<Vec2> misses;
    for (int tries = 0; tries < 100000 && misses.size() < 64; ++tries) {
        const Vec2 p{x(rng), y(rng)};
        if (!MarkupHitTesting::topmost(sheet(), 0, p, 8)) {
            misses.push_back(p);
        }
    }
    return misses;
}

void topmostMissingAmongTheMarkups(benchmark::State& state) {
    const QList<Markup>& markups = sheet();
    const std::vector<Vec2> points = missesAmongTheMarkups();
    // With no points the modulo in the loop would divide by zero, so the benchmark reports the
    // reason and leaves first.
    if (points.empty()) {
        state.SkipWithError("no point misses every markup");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkupHitTesting::topmost(markups, 0, points[i++ % points.size()], 8));
    }
}
BENCHMARK(topmostMissingAmongTheMarkups)->Unit(benchmark::kMicrosecond);

// Built once, so the query benchmarks leave out the cost that indexOfThePage measures. Its
// construction calls sheet() first, so the markups are destroyed after the index.
const MarkupHitIndex& sheetIndex() {
    static const MarkupHitIndex index(sheet(), 0);
    return index;
}

// Each pass makes a new index and destroys it, so both are in the time. Set against the gain per
// query, it tells how many queries pay for an index.
void indexOfThePage(benchmark::State& state) {
    const QList<Markup>& markups = sheet();
    for (auto _ : state) {
        MarkupHitIndex index(markups, 0);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(indexOfThePage)->Unit(benchmark::kMicrosecond);

// Same points and tolerance as topmostAtRandomPoints, so the two times differ by the way of
// searching.
void indexTopmostAtRandomPoints(benchmark::State& state) {
    const MarkupHitIndex& index = sheetIndex();
    const std::vector<Vec2> points = pointsOnTheSheet();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.topmost(points[i++ % points.size()], 8));
    }
}
BENCHMARK(indexTopmostAtRandomPoints)->Unit(benchmark::kMicrosecond);

// The misses are picked by the scan here too, which keeps the points equal to those of
// topmostMissingAmongTheMarkups.
void indexTopmostMissingAmongTheMarkups(benchmark::State& state) {
    const MarkupHitIndex& index = sheetIndex();
    const std::vector<Vec2> points = missesAmongTheMarkups();
    if (points.empty()) {
        state.SkipWithError("no point misses every markup");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.topmost(points[i++ % points.size()], 8));
    }
}
BENCHMARK(indexTopmostMissingAmongTheMarkups)->Unit(benchmark::kMicrosecond);

void indexTopmostOnEmptySpace(benchmark::State& state) {
    const MarkupHitIndex& index = sheetIndex();
    for (auto _ : state) {
        benchmark::DoNotOptimize(index.topmost({-5000, -5000}, 8));
    }
}
BENCHMARK(indexTopmostOnEmptySpace)->Unit(benchmark::kMicrosecond);

// The point is the rectangle's low corner. Away from the edges it covers about 0.9% of the sheet,
// or some 89 of the 10,000 starting points; from 2500, 1700 only 92 by 28 of it lies on the sheet.
void indexMarqueeOf200Points(benchmark::State& state) {
    const MarkupHitIndex& index = sheetIndex();
    const std::vector<Vec2> points = pointsOnTheSheet();
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec2 p = points[i++ % points.size()];
        benchmark::DoNotOptimize(index.intersecting({p.x, p.y, 200, 200}));
    }
}
BENCHMARK(indexMarqueeOf200Points)->Unit(benchmark::kMicrosecond);

void marqueeOf200Points(benchmark::State& state) {
    const QList<Markup>& markups = sheet();
    const std::vector<Vec2> points = pointsOnTheSheet();
    std::size_t i = 0;
    for (auto _ : state) {
        const Vec2 p = points[i++ % points.size()];
        benchmark::DoNotOptimize(MarkupHitTesting::intersecting(markups, 0, {p.x, p.y, 200, 200}));
    }
}
BENCHMARK(marqueeOf200Points)->Unit(benchmark::kMicrosecond);

// The rectangle runs from -500 to 3500 in x and to 2500 in y, so it holds the starting point of
// every markup, against under one in a hundred for the small marquee.
void marqueeOfTheWholeSheet(benchmark::State& state) {
    const QList<Markup>& markups = sheet();
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkupHitTesting::intersecting(markups, 0, {-500, -500, 4000, 3000}));
    }
}
BENCHMARK(marqueeOfTheWholeSheet)->Unit(benchmark::kMicrosecond);

} // namespace
