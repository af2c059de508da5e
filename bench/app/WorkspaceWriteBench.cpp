// Saving a tab that holds 1,000 markups through the workspace, end to end: the session prepares
// the annotations with their appearances, the document is written and the tab marked saved.
// Compare with MarkupAppearanceBench's saveThousandMarkupsWithAppearances (appearances and save
// of the same markups without a session).
//
// The long set (big-1081p.pdf, 50 MB) opened through the workspace, given 10,000 markups over
// its pages and saved over itself, as Ctrl+S does: open_ms and save_ms of each step and the
// process's peak memory. Run it on its own (--benchmark_filter), since the peak is the process's.

#include "../core/BenchMarkups.h"
#include "BenchApp.h"

#include "pdf/PdfDocument.h"
#include "session/DocumentSession.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace kestrin;

void writeTabWithThousandMarkups(benchmark::State& state) {
    bench::ensureApplication();
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    SettingsStore settings(dir.filePath(QStringLiteral("Kestrin.ini")));
    bench::SilentUi ui;
    WorkspaceModel workspace(settings, ui);
    const QString target = dir.filePath(QStringLiteral("sheet.pdf"));
    const QList<ostrel::Markup> markups = bench::sheetOfMarkups(1000);
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<DocumentSession>(*PdfDocument::openData(bench::sheetFile()), std::nullopt,
                                                         QStringLiteral("Sheet"));
        std::vector<ostrel::MarkupCommand> adds;
        adds.reserve(std::size_t(markups.size()));
        for (const ostrel::Markup& m : markups) {
            adds.push_back(ostrel::MarkupCommand::addMarkup(m));
        }
        session->perform(ostrel::MarkupCommand::group(std::move(adds)));
        state.ResumeTiming();
        if (!workspace.write(*session, target) || ui.alerts > 0) {
            state.SkipWithError("write failed");
            break;
        }
        state.PauseTiming();
        session.reset(); // closing the document is not part of it
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * markups.size());
}
BENCHMARK(writeTabWithThousandMarkups)->Unit(benchmark::kMillisecond)->UseRealTime();

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void longSetSavedWithTenThousandMarkups(benchmark::State& state) {
    bench::ensureApplication();
    const QString corpus = bench::corpusFile("big-1081p.pdf");
    if (!QFile::exists(corpus)) {
        state.SkipWithError("corpus file missing: run make_corpus.sh and set KESTRIN_BENCH_CORPUS");
        return;
    }
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    SettingsStore settings(dir.filePath(QStringLiteral("Kestrin.ini")));
    bench::SilentUi ui;
    WorkspaceModel workspace(settings, ui);
    workspace.setRestoreSwitch([] { return true; });
    // Each run opens the file anew, not as a repeat of the request before.
    QDateTime now = QDateTime::currentDateTimeUtc();
    workspace.setClock([&now] { return now = now.addSecs(10); });
    const QString target = dir.filePath(QStringLiteral("set.pdf"));
    double openMs = 0;
    double saveMs = 0;
    for (auto _ : state) {
        QFile::remove(target);
        if (!QFile::copy(corpus, target)) {
            state.SkipWithError("could not copy the corpus file");
            break;
        }
        auto start = std::chrono::steady_clock::now();
        workspace.open({target});
        openMs += millisecondsSince(start);
        DocumentSession* session = workspace.active();
        if (!session) {
            state.SkipWithError("the document did not open");
            break;
        }
        const QSizeF page = session->pdfDocument().pageFrames().front().size;
        const QList<ostrel::Markup> markups = bench::sheetOfMarkups(
            10000, session->pdfDocument().pageCount(), 7, {0, 0, page.width() * 0.8, page.height() * 0.8});
        std::vector<ostrel::MarkupCommand> adds;
        adds.reserve(std::size_t(markups.size()));
        for (const ostrel::Markup& m : markups) {
            adds.push_back(ostrel::MarkupCommand::addMarkup(m));
        }
        session->perform(ostrel::MarkupCommand::group(std::move(adds)));
        start = std::chrono::steady_clock::now();
        const bool saved = workspace.save(session->id());
        saveMs += millisecondsSince(start);
        if (!saved || ui.alerts > 0) {
            state.SkipWithError("save failed");
            break;
        }
        workspace.close(session->id());
    }
    const double runs = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["open_ms"] = openMs / runs;
    state.counters["save_ms"] = saveMs / runs;
    bench::reportPeakMemory(state);
}
BENCHMARK(longSetSavedWithTenThousandMarkups)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace
