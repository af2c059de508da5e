// Page thumbnails on the benchmark corpus (make it with ../shared/bench/make_corpus.sh OUTDIR and
// point KESTRIN_BENCH_CORPUS at OUTDIR; default: ../bench-corpus beside the shared folder),
// offscreen. scripts/bench-thumbnails runs these next to `mutool draw -w 150`. Every benchmark
// reports the process's peak resident memory as peak_rss_MB; run the memory one on its own
// (--benchmark_filter), since the peak is the process's.

#include "BenchApp.h"
#include "MainThreadGaps.h"

#include "canvas/MarkupPDFView.h"
#include "chrome/WorkspaceView.h"
#include "panels/ThumbnailGridView.h"
#include "panels/ThumbnailPanel.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "session/DocumentSession.h"
#include "thumbnails/PageThumbnailStore.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <sys/resource.h>

namespace {

using bench::corpusFile;
using bench::reportPeakMemory;

using namespace kestrin;

// The panel and the window are widgets: one QApplication for the whole program.
void ensureWidgetsApplication() {
    static int argc = 1;
    static char name[] = "KestrinBench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Never destroyed: among the exit handlers it would go after Qt's own statics, and
        // the process would crash once the results are out.
        new QApplication(argc, argv);
    }
}



// Runs the event loop until `done`, ticking a 1 ms timer: the largest gaps between two ticks
// are the longest the main thread was busy meanwhile (see MainThreadGaps).
struct Gaps {
    double wallMs = 0;
    double ownMs = 0;
    void add(const Gaps& other) {
        wallMs = std::max(wallMs, other.wallMs);
        ownMs = std::max(ownMs, other.ownMs);
    }
};

Gaps runUntil(const std::function<bool()>& done, int timeoutMs = 300000) {
    QEventLoop loop;
    QTimer ticks;
    bench::MainThreadGaps gaps;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        gaps.tick();
        if (done() || gaps.elapsedMs() > timeoutMs) {
            loop.quit();
        }
    });
    ticks.start(1);
    loop.exec();
    return Gaps{gaps.maxWallMs, gaps.maxOwnMs};
}

// 20 pages of the drawing set through the store, 75 points wide (150 pixels rendered), from
// opening the file until the last picture is handed back.
void storeTwentyThumbnails(benchmark::State& state) {
    ensureWidgetsApplication();
    if (!PdfDocument::open(corpusFile("set-20p.pdf"))) {
        state.SkipWithError("corpus file missing: run make_corpus.sh and set KESTRIN_BENCH_CORPUS");
        return;
    }
    int delivered = 0;
    Gaps gaps;
    for (auto _ : state) {
        std::optional<PdfDocument> doc = PdfDocument::open(corpusFile("set-20p.pdf"));
        PageThumbnailStore store;
        store.configure(*doc);
        delivered = 0;
        const int pages = std::min(20, doc->pageCount());
        for (int page = 0; page < pages; ++page) {
            const QSizeF shown = doc->page(page)->size();
            const QSizeF size(75, std::max(1.0, 75 * shown.height() / shown.width()));
            store.image(page, size, [&delivered](const std::optional<QImage>& image) { delivered += image ? 1 : 0; });
        }
        gaps.add(runUntil([&] { return store.rendersUnderWay() == 0; }));
        if (delivered != pages) {
            state.SkipWithError("a thumbnail was not rendered");
        }
    }
    state.counters["thumbnails"] = delivered;
    state.counters["max_stall_ms"] = gaps.wallMs;
    // The same less the time the main thread waited for a free CPU (a busy machine's share).
    state.counters["max_own_stall_ms"] = gaps.ownMs;
    reportPeakMemory(state);
}
BENCHMARK(storeTwentyThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The thumbnails panel of big-1081p at the default widths in a 1,000-pixel-tall window, from
// making the panel until every item it shows has its picture; the counters say how many items
// were filled and the longest stall of the main thread meanwhile.
void panelFill(benchmark::State& state) {
    ensureWidgetsApplication();
    std::optional<PdfDocument> doc = PdfDocument::open(corpusFile("big-1081p.pdf"));
    if (!doc) {
        state.SkipWithError("corpus file missing: run make_corpus.sh and set KESTRIN_BENCH_CORPUS");
        return;
    }
    // A running program has drawn its fonts and symbols before: one panel of a small document is
    // shown first, so the figures are the fill's own and not the process's first text.
    {
        DocumentSession small(*PdfDocument::openData(bench::sheetFile(2)), std::nullopt, QStringLiteral("small"));
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        auto* panel = new ThumbnailPanel(&small, nullptr);
        row->addWidget(panel);
        host.resize(248, 400);
        host.show();
        PageThumbnailStore& store = small.pageThumbnailStore();
        runUntil([&] {
            return store.rendersUnderWay() == 0 &&
                   store.cachedImage(PageThumbnailStore::key(0, panel->grid()->imageSize(0)));
        });
        panel->grid()->setParent(nullptr);
    }
    Gaps gaps;
    int filled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<DocumentSession>(*PdfDocument::open(corpusFile("big-1081p.pdf")),
                                                         std::nullopt, QStringLiteral("big"));
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        row->setContentsMargins(0, 0, 0, 0);
        host.resize(248, 1000);
        host.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        auto* panel = new ThumbnailPanel(session.get(), nullptr);
        row->addWidget(panel);
        ThumbnailGridView* grid = panel->grid();
        PageThumbnailStore& store = session->pageThumbnailStore();
        // Done when a paint found every shown item's picture in the store.
        auto shownFilled = [&] {
            int count = 0;
            for (int page = 0; page < grid->pageCount(); ++page) {
                const QRect frame = grid->frameRect(page);
                if (frame.top() > grid->viewport()->height()) {
                    break;
                }
                if (!store.cachedImage(PageThumbnailStore::key(page, grid->imageSize(page)))) {
                    return -1;
                }
                ++count;
            }
            return count;
        };
        gaps.add(runUntil([&] {
            if (store.rendersUnderWay() > 0 || !grid->isVisible()) {
                return false;
            }
            filled = shownFilled();
            return filled > 0;
        }));
        state.PauseTiming();
        grid->setParent(nullptr);
        delete panel;
        session.reset();
        state.ResumeTiming();
    }
    state.counters["items_filled"] = filled;
    state.counters["max_stall_ms"] = gaps.wallMs;
    state.counters["max_own_stall_ms"] = gaps.ownMs;
    reportPeakMemory(state);
}
BENCHMARK(panelFill)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// big-1081p open in the window (1,600 x 1,000) beside the thumbnails panel at its default
// widths; the grid is scrolled from the first page to the last a screen at a time, each
// screen waited for, then the canvas likewise. peak_rss_MB is the figure.
void bigDocumentScrolledThrough(benchmark::State& state) {
    ensureWidgetsApplication();
    if (!QFile::exists(corpusFile("big-1081p.pdf"))) {
        state.SkipWithError("corpus file missing: run make_corpus.sh and set KESTRIN_BENCH_CORPUS");
        return;
    }
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    Gaps gridGaps;
    for (auto _ : state) {
        SettingsStore settings(folder.filePath(QStringLiteral("Kestrin.ini")));
        bench::SilentUi ui;
        WorkspaceModel workspace(settings, ui);
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* view = new WorkspaceView(workspace);
        workspace.open({corpusFile("big-1081p.pdf")});
        DocumentSession* session = workspace.active();
        if (!session) {
            state.SkipWithError("the document did not open");
            break;
        }
        auto* panel = new ThumbnailPanel(session, &workspace);
        panel->setFixedWidth(int(workspace.leftPanelWidth()));
        row->addWidget(panel);
        row->addWidget(view, 1);
        window.resize(1600, 1000);
        window.show();
        QCoreApplication::processEvents();

        ThumbnailGridView* grid = panel->grid();
        PageThumbnailStore& store = session->pageThumbnailStore();
        QScrollBar* bar = grid->verticalScrollBar();
        for (;;) {
            grid->viewport()->repaint();
            gridGaps.add(runUntil([&] { return store.rendersUnderWay() == 0; }));
            if (bar->value() >= bar->maximum()) {
                break;
            }
            bar->setValue(bar->value() + grid->viewport()->height());
        }
        MarkupPDFView* canvas = view->canvas();
        bool painted = false;
        QObject::connect(canvas, &PdfView::frameComplete, canvas, [&painted] { painted = true; });
        for (int page = 0; page < session->pdfDocument().pageCount(); ++page) {
            painted = false;
            canvas->goToPage(page);
            canvas->viewport()->update();
            runUntil([&] { return painted; }, 20000);
        }
        state.counters["last_page"] = session->currentPageIndex();
        grid->setParent(nullptr);
        delete panel;
    }
    state.counters["grid_max_stall_ms"] = gridGaps.wallMs;
    state.counters["grid_max_own_stall_ms"] = gridGaps.ownMs;
    reportPeakMemory(state);
}
BENCHMARK(bigDocumentScrolledThrough)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
