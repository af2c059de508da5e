// The markups list of a 10,000-markup document over 50 pages: filtering and
// sorting by each key, in both directions.

#include "BenchMarkups.h"
#include "list/MarkupList.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ostrel;

const QList<Markup>& document() {
    static const QList<Markup> markups = bench::sheetOfMarkups(10000, 50);
    return markups;
}

void sortByKey(benchmark::State& state) {
    const auto key = MarkupSortKey(state.range(0));
    const MarkupSort sort{key, state.range(1) != 0};
    state.SetLabel(name(key).toStdString() + (sort.ascending ? " ascending" : " descending"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkupList::rows(document(), {}, sort));
    }
}
BENCHMARK(sortByKey)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1, 0}})->Unit(benchmark::kMillisecond);

// A search that looks at every markup's text (few match), then the sort.
void searchThenSortByKey(benchmark::State& state) {
    const auto key = MarkupSortKey(state.range(0));
    state.SetLabel(name(key).toStdString());
    const MarkupFilter filter{QStringLiteral("  CLOUD "), {}, {}, std::nullopt};
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkupList::rows(document(), filter, {key, true}));
    }
}
BENCHMARK(searchThenSortByKey)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Every condition at once; the search text matches most rows.
void everyConditionThenSortByAuthor(benchmark::State& state) {
    const MarkupFilter filter{QStringLiteral("e"),
                              {MarkupKind::pen, MarkupKind::rectangle, MarkupKind::length, MarkupKind::count},
                              {MarkupStatus::none, MarkupStatus::accepted},
                              std::nullopt};
    for (auto _ : state) {
        benchmark::DoNotOptimize(MarkupList::rows(document(), filter, {MarkupSortKey::author, false}));
    }
}
BENCHMARK(everyConditionThenSortByAuthor)->Unit(benchmark::kMillisecond);

} // namespace
