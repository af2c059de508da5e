// The PDF view's speed on the benchmark corpus (make it with ../shared/bench/make_corpus.sh
// OUTDIR and point KESTRIN_BENCH_CORPUS at OUTDIR; default: ../bench-corpus beside the shared
// folder), offscreen. scripts/bench-canvas runs these next to `mutool draw` and prints the
// ratios. Every benchmark reports the process's peak resident memory as peak_rss_MB.

#include "BenchApp.h"
#include "MainThreadGaps.h"

#include "canvas/MarkupPDFView.h"
#include "canvas/PdfView.h"
#include "editing/MarkupCommand.h"
#include "markup/MarkupTransform.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "session/DocumentSession.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <sys/resource.h>

namespace {

using bench::corpusFile;
using bench::reportPeakMemory;

using namespace kestrin;



constexpr double kDpi150 = 150.0 / 72.0;
constexpr double kDpi96 = 96.0 / 72.0;

// A shown view without frame or scroll bars whose viewport is `size`.
template <typename View = PdfView>
std::unique_ptr<View> shownView(QSize size) {
    auto view = std::make_unique<View>();
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->resize(size);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

// Runs the event loop until a paint shows every visible tile; the largest gap between two
// ticks of a 1 ms timer meanwhile is the longest the main thread was busy (see MainThreadGaps).
struct Frame {
    bool complete = false;
    double maxGapMs = 0;
    double maxOwnGapMs = 0;
};

Frame waitForCompleteFrame(PdfView& view) {
    Frame frame;
    QEventLoop loop;
    QObject::connect(&view, &PdfView::frameComplete, &loop, &QEventLoop::quit);
    QTimer ticks;
    bench::MainThreadGaps gaps;
    QObject::connect(&ticks, &QTimer::timeout, [&] { gaps.tick(); });
    ticks.start(1);
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    view.viewport()->update();
    loop.exec();
    gaps.tick();
    frame.complete = view.lastFrameComplete();
    frame.maxGapMs = gaps.maxWallMs;
    frame.maxOwnGapMs = gaps.maxOwnMs;
    return frame;
}

// The session's document in the canvas, fed as the canvas's host feeds it.
void showInCanvas(DocumentSession& session, MarkupPDFView& canvas) {
    canvas.setDocument(session.pdfDocument());
    canvas.setSession(&session);
    session.attachPDFView(&canvas);
    canvas.requestRedraw();
}

// Page 1 at 150 dpi filling the view, from opening the file until every tile is painted. With
// markups the file opens as the application opens it: a session takes its annotations in, and
// the canvas gets the markups and the annotations to leave out from the session.
void firstPaint(benchmark::State& state, const char* file, bool withMarkups) {
    QSize size;
    if (std::optional<PdfDocument> doc = PdfDocument::open(corpusFile(file))) {
        // The view opens with the page's top at its top: a gap on the left, right and below,
        // and nothing of the next page (a sliver of it would have that page recorded too).
        size = doc->page(0)->pixelBounds(kDpi150).size() + QSize(2, 1) * PdfView::kPageGap;
    } else {
        state.SkipWithError("corpus file missing: run make_corpus.sh and set KESTRIN_BENCH_CORPUS");
        return;
    }
    std::size_t markupCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PdfView> view = withMarkups ? shownView<MarkupPDFView>(size) : shownView(size);
        view->setScaleFactor(kDpi150);
        state.ResumeTiming();
        std::optional<PdfDocument> doc = PdfDocument::open(corpusFile(file));
        std::unique_ptr<DocumentSession> session;
        if (withMarkups) {
            session = std::make_unique<DocumentSession>(*doc, corpusFile(file), QString::fromUtf8(file));
            showInCanvas(*session, static_cast<MarkupPDFView&>(*view));
            markupCount = std::size_t(session->state().markups.size());
        } else {
            view->setDocument(doc);
        }
        if (!waitForCompleteFrame(*view).complete) {
            state.SkipWithError("no complete frame");
        }
        state.PauseTiming();
        view.reset();
        session.reset();
        state.ResumeTiming();
    }
    if (withMarkups) {
        state.counters["markups"] = double(markupCount);
    }
    reportPeakMemory(state);
}
BENCHMARK_CAPTURE(firstPaint, plan, "construction-plan-demo.pdf", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(firstPaint, synth_a1, "synth-a1.pdf", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(firstPaint, plan_1000_markups, "plan-1000-markups.pdf", true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// big-1081p opened and sent to its last page at 96 dpi in a 1600 x 1000 view.
void openBigGoToLast(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PdfView> view = shownView(QSize(1600, 1000));
        view->setScaleFactor(kDpi96);
        state.ResumeTiming();
        std::optional<PdfDocument> doc = PdfDocument::open(corpusFile("big-1081p.pdf"));
        if (!doc) {
            state.SkipWithError("corpus file missing");
            break;
        }
        view->setDocument(doc);
        view->goToPage(doc->pageCount() - 1);
        if (!waitForCompleteFrame(*view).complete) {
            state.SkipWithError("no complete frame");
        }
        // Closing the view and the document is not part of the frame.
        state.PauseTiming();
        view.reset();
        doc.reset();
        state.ResumeTiming();
    }
    reportPeakMemory(state);
}
BENCHMARK(openBigGoToLast)->Unit(benchmark::kMillisecond)->UseRealTime();

// plan-1000-markups at 150 dpi, opened as the application opens it: one markup moves through
// the session, as a nudge commits it (the edit, the annotations brought in line, the canvas fed),
// until the repaint shows it moved.
void moveOneMarkup(benchmark::State& state) {
    std::optional<PdfDocument> doc = PdfDocument::open(corpusFile("plan-1000-markups.pdf"));
    if (!doc) {
        state.SkipWithError("corpus file missing");
        return;
    }
    std::unique_ptr<MarkupPDFView> view =
        shownView<MarkupPDFView>(doc->page(0)->pixelBounds(kDpi150).size() + QSize(16, 16));
    view->setScaleFactor(kDpi150);
    DocumentSession session(*doc, corpusFile("plan-1000-markups.pdf"), QStringLiteral("plan-1000-markups.pdf"));
    showInCanvas(session, *view);
    waitForCompleteFrame(*view);
    // What the session makes after the first frame, a slice at a time, is made before the moves.
    QElapsedTimer clock;
    clock.start();
    // Adopted annotations of another program stand for their markups until one is edited.
    const auto taken = [&] { return session.annotationMap().size() + session.adoptedAnnotations().size(); };
    while (taken() < session.state().markups.size() && clock.elapsed() < 60000) {
        QCoreApplication::processEvents();
    }
    const QList<ostrel::Markup>& markups = session.state().markups;
    if (markups.isEmpty()) {
        state.SkipWithError("no markups taken in");
        return;
    }
    const QUuid moved = markups[markups.size() / 2].id;
    const int recordings = session.pdfDocument().pageRecordings();
    double dx = 5;
    for (auto _ : state) {
        dx = -dx;
        const auto it = std::find_if(markups.begin(), markups.end(), [&](const ostrel::Markup& m) { return m.id == moved; });
        session.perform(ostrel::MarkupCommand::replaceMarkup(
            *it, ostrel::MarkupTransform::translated(*it, ostrel::Vec2{dx, 0}, std::nullopt)));
        if (!waitForCompleteFrame(*view).complete) {
            state.SkipWithError("no complete frame");
        }
    }
    state.counters["page_recordings"] = double(session.pdfDocument().pageRecordings() - recordings);
    reportPeakMemory(state);
}
BENCHMARK(moveOneMarkup)->Unit(benchmark::kMillisecond)->UseRealTime();

// synth-a1 at 800 % in a 1600 x 1000 view: the first paint, ten scroll steps, then a re-zoom
// to 600 % from the kept display list. Counters: the longest main-thread gaps (ms) and the
// re-zoom's time (ms).
void zoom800(benchmark::State& state) {
    double firstGap = 0;
    double scrollGap = 0;
    double firstOwnGap = 0;
    double scrollOwnGap = 0;
    double rezoomMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<PdfView> view = shownView(QSize(1600, 1000));
        state.ResumeTiming();
        std::optional<PdfDocument> doc = PdfDocument::open(corpusFile("synth-a1.pdf"));
        if (!doc) {
            state.SkipWithError("corpus file missing");
            break;
        }
        view->setDocument(doc);
        view->setScaleFactor(8.0);
        const Frame first = waitForCompleteFrame(*view);
        state.PauseTiming();
        firstGap = std::max(firstGap, first.maxGapMs);
        firstOwnGap = std::max(firstOwnGap, first.maxOwnGapMs);
        for (int i = 0; i < 10; ++i) {
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + 150);
            const Frame scrolled = waitForCompleteFrame(*view);
            scrollGap = std::max(scrollGap, scrolled.maxGapMs);
            scrollOwnGap = std::max(scrollOwnGap, scrolled.maxOwnGapMs);
        }
        QElapsedTimer clock;
        clock.start();
        view->setScaleFactor(6.0);
        waitForCompleteFrame(*view);
        rezoomMs = double(clock.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["max_gap_first_ms"] = firstGap;
    state.counters["max_gap_scroll_ms"] = scrollGap;
    // The same less the time the main thread waited for a free CPU (a busy machine's share).
    state.counters["max_own_gap_first_ms"] = firstOwnGap;
    state.counters["max_own_gap_scroll_ms"] = scrollOwnGap;
    state.counters["rezoom_ms"] = rezoomMs;
    reportPeakMemory(state);
}
BENCHMARK(zoom800)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Widgets need an application; the offscreen platform needs no display.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
