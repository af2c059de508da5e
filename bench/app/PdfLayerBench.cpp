// The PDF layer's speed on the benchmark corpus (make it with ../shared/bench/make_corpus.sh
// OUTDIR and point KESTRIN_BENCH_CORPUS at OUTDIR; default: ../bench-corpus beside the shared
// folder). scripts/bench-pdf-layer runs these next to `mutool draw` and prints the ratios.
// Every benchmark reports the process's peak resident memory as peak_rss_MB.

#include "BenchApp.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <sys/resource.h>
#include <thread>

namespace {

using bench::corpusFile;
using bench::reportPeakMemory;

using namespace kestrin;


std::optional<PdfDocument> openOrSkip(benchmark::State& state, const char* name) {
    std::optional<PdfDocument> doc = PdfDocument::open(corpusFile(name));
    if (!doc) {
        state.SkipWithError("corpus file missing: run make_corpus.sh and set KESTRIN_BENCH_CORPUS");
    }
    return doc;
}


constexpr double kDpi150 = 150.0 / 72.0;

// Page 1 at 150 dpi from a freshly opened document: load, record and rasterise, as
// `mutool draw -r 150` times a page (opening is left out of both).
void firstRender(benchmark::State& state, const char* file) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<PdfDocument> doc = openOrSkip(state, file);
        state.ResumeTiming();
        if (!doc) {
            break;
        }
        PdfPage page = *doc->page(0);
        QImage image = page.render(kDpi150, page.pixelBounds(kDpi150));
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        doc.reset();  // dropping the document is not part of a render
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK_CAPTURE(firstRender, plan, "construction-plan-demo.pdf")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(firstRender, synth_a1, "synth-a1.pdf")->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1200 x 900 pixel region at four times 150 dpi from the middle of the floor plan, from the
// display list kept by an earlier render, and (for comparison) from a fresh document.
QRect zoomedRegion(const PdfPage& page, double scale) {
    const QRect all = page.pixelBounds(scale);
    return QRect(all.center() - QPoint(600, 450), QSize(1200, 900));
}

void zoomedRegionFromKeptList(benchmark::State& state) {
    std::optional<PdfDocument> doc = openOrSkip(state, "construction-plan-demo.pdf");
    if (!doc) {
        return;
    }
    PdfPage page = *doc->page(0);
    const double scale = 4 * kDpi150;
    page.render(kDpi150, page.pixelBounds(kDpi150));
    for (auto _ : state) {
        QImage image = page.render(scale, zoomedRegion(page, scale));
        benchmark::DoNotOptimize(image.constBits());
    }
    reportPeakMemory(state);
}
BENCHMARK(zoomedRegionFromKeptList)->Unit(benchmark::kMillisecond)->UseRealTime();

void zoomedRegionFirst(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<PdfDocument> doc = openOrSkip(state, "construction-plan-demo.pdf");
        state.ResumeTiming();
        if (!doc) {
            break;
        }
        PdfPage page = *doc->page(0);
        const double scale = 4 * kDpi150;
        QImage image = page.render(scale, zoomedRegion(page, scale));
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(zoomedRegionFirst)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open the 1,081-page file and render its last page at 96 dpi, opening included.
void openBigRenderLast(benchmark::State& state) {
    const double scale = 96.0 / 72.0;
    for (auto _ : state) {
        std::optional<PdfDocument> doc = openOrSkip(state, "big-1081p.pdf");
        if (!doc) {
            break;
        }
        PdfPage page = *doc->page(doc->pageCount() - 1);
        QImage image = page.render(scale, page.pixelBounds(scale));
        benchmark::DoNotOptimize(image.constBits());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(openBigRenderLast)->Unit(benchmark::kMillisecond)->UseRealTime();

// Thumbnails 150 pixels wide of all 20 sheets, on worker threads sharing the document (the
// argument: how many; 0 for one per processor, at most 8).
void thumbnails(benchmark::State& state) {
    const int threads = state.range(0) > 0 ? static_cast<int>(state.range(0))
                                           : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    state.counters["threads"] = threads;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<PdfDocument> doc = openOrSkip(state, "set-20p.pdf");
        state.ResumeTiming();
        if (!doc) {
            break;
        }
        const int pages = doc->pageCount();
        std::atomic<int> next{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                for (int i = next++; i < pages; i = next++) {
                    PdfPage page = *doc->page(i);
                    const double scale = 150.0 / page.size().width();
                    QImage image = page.render(scale, page.pixelBounds(scale));
                    benchmark::DoNotOptimize(image.constBits());
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(thumbnails)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 rectangle markups written as the bridge writes them, on the floor plan's first page,
// then a full save; saved_MB is the file's size.
void createThousandAnnotationsAndSave(benchmark::State& state) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("plan.pdf"));
    const QString payload = QStringLiteral(
        "{\"author\":\"Bench\",\"comments\":\"\",\"createdAt\":\"2024-03-05T14:30:00Z\",\"geometry\":"
        "{\"rectangle\":{\"height\":40,\"width\":60,\"x\":%1,\"y\":%2}},\"id\":\"%3\",\"isLocked\":false,"
        "\"kind\":\"rectangle\",\"layerName\":\"\",\"modifiedAt\":\"2024-03-05T14:30:00Z\",\"pageIndex\":0,"
        "\"rotationDegrees\":0,\"status\":\"none\",\"style\":{\"fill\":null,\"lineWidth\":1.5,\"stroke\":"
        "{\"a\":1,\"b\":0,\"g\":0,\"r\":1}},\"subject\":\"Rectangle\"}");
    qint64 size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<PdfDocument> doc = openOrSkip(state, "construction-plan-demo.pdf");
        state.ResumeTiming();
        if (!doc) {
            break;
        }
        PdfPage page = *doc->page(0);
        for (int i = 0; i < 1000; ++i) {
            const double x = 20 + (i % 40) * 28.0;
            const double y = 20 + (i / 40) * 30.0;
            const QString id = QStringLiteral("6F1D2C3B-4A59-4E6F-8A7B-%1").arg(i, 12, 10, QLatin1Char('0'));
            PdfAnnotation a = *page.createAnnotation("Square");
            a.setValue("Rect", PdfValue::numbers({x, y, x + 60, y + 40}));
            a.setValue("F", PdfValue::integer(4));
            a.setValue("C", PdfValue::numbers({1, 0, 0}));
            a.setValue("BS", PdfValue::dictionary({{"W", PdfValue::real(1.5)}, {"S", PdfValue::name("S")}}));
            a.setValue("T", PdfValue::text(QStringLiteral("Bench")));
            a.setValue("Contents", PdfValue::text(QString::fromUtf16(u"\n\uFFFCKestrin:\n") +
                                                  payload.arg(x).arg(y).arg(id)));
            a.setValue("M", PdfValue::string("D:20240305143000Z"));
            a.setValue("NM", PdfValue::text(id));
        }
        if (!doc->save(target)) {
            state.SkipWithError("save failed");
            break;
        }
        state.PauseTiming();
        size = QFileInfo(target).size();
        doc.reset();
        state.ResumeTiming();
    }
    state.counters["saved_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
    reportPeakMemory(state);
}
BENCHMARK(createThousandAnnotationsAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
