// The drawing set (DrawingSet.h) in the window, offscreen at 1600 x 1000 with the thumbnails
// panel open, opened through the workspace as the program opens a file. scripts/bench-drawing-set
// runs each benchmark in a process of its own and prints its counters as figures; run with
// --make-set to only make the set. Every benchmark reports the process's peak memory
// (peak_rss_MB). Gaps are the main thread's longest busy stretches (MainThreadGaps): *_own_ms
// less the time it waited for a free CPU.

#include "BenchApp.h"
#include "DrawingSet.h"
#include "MainThreadGaps.h"

#include "canvas/MarkupPDFView.h"
#include "chrome/WorkspaceView.h"
#include "markup/MarkupHitTesting.h"
#include "thumbnails/PageThumbnailStore.h"
#include "session/DocumentSession.h"
#include "session/PointerTolerance.h"
#include "view/SidePanel.h"
#include "view/ViewCommand.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

using namespace kestrin;
using bench::reportPeakMemory;

constexpr double kFrameBudgetMs = 16;

struct Gaps {
    double wallMs = 0;
    double ownMs = 0;
};

// The loop runUntil runs, for what ends it sooner than its next tick.
QEventLoop* g_loop = nullptr;

// Runs the event loop until `done` (asked at every tick of a 1 ms timer) or `timeoutMs`, after
// calling `start` from within the loop, so that what it sets off is measured too.
Gaps runUntil(const std::function<bool()>& done, const std::function<void()>& start = {}, int timeoutMs = 30000) {
    QEventLoop loop;
    QTimer ticks;
    bench::MainThreadGaps gaps;
    QObject::connect(&ticks, &QTimer::timeout, &loop, [&] {
        gaps.tick();
        if (done() || gaps.elapsedMs() > timeoutMs) {
            loop.quit();
        }
    });
    ticks.start(1);
    QEventLoop* outer = std::exchange(g_loop, &loop);
    if (start) {
        QTimer::singleShot(0, &loop, [&] {
            gaps.tick();
            start();
        });
    }
    loop.exec();
    g_loop = outer;
    gaps.tick();
    return {gaps.maxWallMs, gaps.maxOwnMs};
}

// The program's window on a private settings folder, the thumbnails panel on the left.
struct Window {
    QTemporaryDir home;
    std::unique_ptr<SettingsStore> settings;
    bench::SilentUi ui;
    std::unique_ptr<WorkspaceModel> workspace;
    std::unique_ptr<WorkspaceView> view;

    Window() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        settings = std::make_unique<SettingsStore>(home.filePath(QStringLiteral("Kestrin.ini")));
        workspace = std::make_unique<WorkspaceModel>(*settings, ui);
        workspace->setLeftPanel(ostrel::SidePanel::thumbnails);
        view = std::make_unique<WorkspaceView>(*workspace);
        view->resize(1600, 1000);
        view->show();
        QCoreApplication::processEvents();
    }
    ~Window() {
        view.reset();
        workspace.reset();
    }

    DocumentSession* session() const { return workspace->active(); }
    MarkupPDFView* canvas() const { return view->canvas(); }

    // Counts the canvas's complete frames once it exists; the first ends the loop at once, so
    // that what the frame sets off is left to the next.
    void watchCanvas() {
        if (!watching && canvas()) {
            watching = true;
            QObject::connect(canvas(), &PdfView::frameComplete, canvas(), [this] {
                if (++completeFrames == 1 && g_loop) {
                    g_loop->quit();
                }
            });
        }
    }
    int completeFrames = 0;
    bool watching = false;

    // Opens the file and runs until its first complete frame; the time it took in ms, or -1.
    double open(const QString& path) {
        QElapsedTimer clock;
        clock.start();
        runUntil(
            [&] {
                watchCanvas();
                return completeFrames > 0;
            },
            [&] {
                workspace->open({path});
                watchCanvas();
            },
            120000);
        return completeFrames > 0 ? double(clock.nsecsElapsed()) / 1e6 : -1;
    }

    // Runs until the thumbnails are rendered and the main thread has had nothing longer than a
    // few milliseconds to do for half a second; the longest gap meanwhile.
    Gaps untilIdle() {
        QElapsedTimer quiet;
        QElapsedTimer sinceTick;
        quiet.start();
        sinceTick.start();
        return runUntil(
            [&] {
                if (sinceTick.restart() > 4 || session()->pageThumbnailStore().rendersUnderWay() > 0) {
                    quiet.restart();
                }
                return quiet.elapsed() > 500;
            },
            {}, 20000);
    }

    // Calls `step` from within the event loop and runs until the canvas has a complete frame
    // and the thumbnails are rendered; the longest gap meanwhile.
    Gaps frameAfter(const std::function<void()>& step) {
        const int before = completeFrames;
        return runUntil(
            [&] { return completeFrames > before && session()->pageThumbnailStore().rendersUnderWay() == 0; },
            step, 20000);
    }
};

struct FrameCount {
    int over = 0;
    double longestMs = 0;
    double longestOwnMs = 0;
    void add(const Gaps& gaps) {
        over += gaps.wallMs > kFrameBudgetMs ? 1 : 0;
        longestMs = std::max(longestMs, gaps.wallMs);
        longestOwnMs = std::max(longestOwnMs, gaps.ownMs);
    }
    void report(benchmark::State& state, const std::string& name) const {
        state.counters[name + "_over_16ms"] = over;
        state.counters[name + "_longest_ms"] = longestMs;
        state.counters[name + "_longest_own_ms"] = longestOwnMs;
    }
};

bool haveSet(benchmark::State& state) {
    if (!QFileInfo::exists(bench::drawingSetFile())) {
        state.SkipWithError("no drawing set: run with --make-set first");
        return false;
    }
    return true;
}

// Opening to the first complete frame, the set (0) or the same file without markups (1); for
// the set also the longest gap after the first frame until the program is idle.
void openFirstFrame(benchmark::State& state) {
    if (!haveSet(state)) {
        return;
    }
    const bool bare = state.range(0) == 1;
    for (auto _ : state) {
        Window window;
        const double ms = window.open(bare ? bench::drawingSetSource() : bench::drawingSetFile());
        if (ms < 0) {
            state.SkipWithError("no complete frame");
            break;
        }
        const Gaps after = window.untilIdle();
        state.SetIterationTime(ms / 1000);
        state.counters["first_frame_ms"] = ms;
        state.counters["gap_after_first_frame_ms"] = after.wallMs;
        state.counters["gap_after_first_frame_own_ms"] = after.ownMs;
        state.counters["markups"] = double(window.session()->state().markups.size());
    }
    reportPeakMemory(state);
}
BENCHMARK(openFirstFrame)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Once idle: 40 scroll steps of a viewport's height, 5 jumps to a page and 10 zoom steps, each
// waited for (canvas and thumbnails); the steps whose longest gap is over 16 ms, and the longest.
void scrollJumpZoom(benchmark::State& state) {
    if (!haveSet(state)) {
        return;
    }
    for (auto _ : state) {
        Window window;
        if (window.open(bench::drawingSetFile()) < 0) {
            state.SkipWithError("no complete frame");
            break;
        }
        window.untilIdle();
        MarkupPDFView* canvas = window.canvas();
        DocumentSession* session = window.session();
        FrameCount scroll;
        for (int i = 0; i < 40; ++i) {
            scroll.add(window.frameAfter([&] {
                QScrollBar* bar = canvas->verticalScrollBar();
                bar->setValue(bar->value() + canvas->viewport()->height());
            }));
        }
        FrameCount jump;
        for (int page : {700, 15, 1080, 333, 540}) {
            jump.add(window.frameAfter([&] { session->request(ostrel::ViewCommand::GoToPage{page}); }));
        }
        FrameCount zoom;
        for (int i = 0; i < 10; ++i) {
            zoom.add(window.frameAfter([&] {
                if (i < 5) {
                    session->request(ostrel::ViewCommand::ZoomIn{});
                } else {
                    session->request(ostrel::ViewCommand::ZoomOut{});
                }
            }));
        }
        scroll.report(state, "scroll");
        jump.report(state, "jump");
        zoom.report(state, "zoom");
    }
    reportPeakMemory(state);
}
BENCHMARK(scrollJumpZoom)->Iterations(1)->Unit(benchmark::kMillisecond);

// One pointer move with the pointer tool through the session, as the canvas sends it, over
// empty paper and over a markup's edge (a hover hit), on a page in view. Counters in µs.
void pointerMove(benchmark::State& state) {
    if (!haveSet(state)) {
        return;
    }
    for (auto _ : state) {
        Window window;
        if (window.open(bench::drawingSetFile()) < 0) {
            state.SkipWithError("no complete frame");
            break;
        }
        window.untilIdle();
        DocumentSession* session = window.session();
        // The first page with a point of empty paper (a grid point at least 20 points from every
        // markup) and the middle of the left edge of an unturned rectangle that is topmost there.
        int page = -1;
        QList<ostrel::Markup> onPage;
        ostrel::Vec2 empty{};
        ostrel::Vec2 edge{};
        bool haveEmpty = false;
        bool haveEdge = false;
        while (!(haveEmpty && haveEdge) && ++page < session->pdfDocument().pageCount()) {
            onPage.clear();
            for (const ostrel::Markup& m : session->state().markups) {
                if (m.pageIndex == page) {
                    onPage.append(m);
                }
            }
            haveEmpty = false;
            haveEdge = false;
            for (double y = 20; y < 842 && !haveEmpty; y += 10) {
                for (double x = 20; x < 595 && !haveEmpty; x += 10) {
                    haveEmpty = std::none_of(onPage.begin(), onPage.end(), [&](const ostrel::Markup& m) {
                        const ostrel::Rect2 b = m.drawingBounds();
                        return x > b.minX() - 20 && x < b.maxX() + 20 && y > b.minY() - 20 && y < b.maxY() + 20;
                    });
                    empty = {x, y};
                }
            }
            for (const ostrel::Markup& m : onPage) {
                const auto* r = m.geometry.as<ostrel::MarkupGeometry::Rectangle>();
                if (!r || m.rotationDegrees != 0) {
                    continue;
                }
                edge = {r->rect.x, r->rect.y + r->rect.height / 2};
                const auto top = ostrel::MarkupHitTesting::topmost(onPage, page, edge, 1);
                if (top && top->id == m.id) {
                    haveEdge = true;
                    break;
                }
            }
        }
        if (!haveEmpty || !haveEdge) {
            state.SkipWithError("no page with empty paper and a rectangle");
            break;
        }
        const ostrel::ToolContext context = window.workspace->toolContext();
        const auto perMove = [&](const ostrel::Vec2& at) {
            constexpr int moves = 4000;
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < moves; ++i) {
                session->pointerMoved(page, at + ostrel::Vec2{0, double(i % 2) * 0.1}, context);
            }
            return double(clock.nsecsElapsed()) / 1e3 / moves;
        };
        perMove(empty);
        state.counters["move_empty_us"] = perMove(empty);
        state.counters["move_hit_us"] = perMove(edge);
        const auto hovered = ostrel::MarkupHitTesting::topmost(onPage, page, edge + ostrel::Vec2{0, 0.1},
                                                               PointerTolerance::pick(context.scaleFactor));
        if (!hovered || session->hoveredMarkupID() != hovered->id) {
            state.SkipWithError("the hover did not find the rectangle");
        }
        state.counters["markups_on_page"] = double(onPage.size());
    }
    reportPeakMemory(state);
}
BENCHMARK(pointerMove)->Iterations(1)->Unit(benchmark::kMillisecond);

// Every page in turn shown in the canvas, each waited for, the thumbnails following; the
// process's peak memory is the figure.
void scrolledThrough(benchmark::State& state) {
    if (!haveSet(state)) {
        return;
    }
    for (auto _ : state) {
        Window window;
        if (window.open(bench::drawingSetFile()) < 0) {
            state.SkipWithError("no complete frame");
            break;
        }
        window.untilIdle();
        DocumentSession* session = window.session();
        const int pages = session->pdfDocument().pageCount();
        FrameCount steps;
        for (int page = 0; page < pages; ++page) {
            steps.add(window.frameAfter([&] { session->request(ostrel::ViewCommand::GoToPage{page}); }));
        }
        steps.report(state, "page");
        state.counters["last_page"] = session->currentPageIndex();
    }
    reportPeakMemory(state);
}
BENCHMARK(scrolledThrough)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--make-set") == 0) {
            QString reason;
            if (!bench::ensureDrawingSet(&reason)) {
                std::fprintf(stderr, "%s\n", qPrintable(reason));
                return 1;
            }
            std::printf("%s\n", qPrintable(bench::drawingSetFile()));
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
