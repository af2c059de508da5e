// One style edit from the style bar or the properties panel on a large selection: a stroke
// colour given to 1,000 selected markups among 10,000 on 20 pages, through the workspace's
// applyStyleEdit with everything it sets off (the edit, the transient update with its
// annotation sync and thumbnail invalidation, and the recorded step). The undo that brings the
// markups back for the next round is not timed.

#include "../core/BenchMarkups.h"
#include "BenchApp.h"

#include "pdf/PdfDocument.h"
#include "session/DocumentSession.h"
#include "workspace/SettingsStore.h"
#include "workspace/StyleEdits.h"
#include "workspace/WorkspaceModel.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kestrin;
using ostrel::Markup;
using ostrel::MarkupCommand;

// range(0) markups on 20 pages, every tenth of them selected.
void strokeColorOnSelection(benchmark::State& state) {
    bench::ensureApplication();
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    SettingsStore settings(folder.filePath(QStringLiteral("Kestrin.ini")));
    bench::SilentUi ui;
    WorkspaceModel workspace(settings, ui);

    const int pages = 20;
    const QList<Markup> markups = bench::sheetOfMarkups(int(state.range(0)), pages);
    DocumentSession session(*PdfDocument::openData(bench::sheetFile(pages)), std::nullopt, QStringLiteral("Bench"));
    std::vector<MarkupCommand> adds;
    QSet<QUuid> selection;
    for (qsizetype i = 0; i < markups.size(); ++i) {
        adds.push_back(MarkupCommand::addMarkup(markups[i]));
        if (i % 10 == 0) {
            selection.insert(markups[i].id);
        }
    }
    session.perform(MarkupCommand::group(std::move(adds)));
    session.setSelection(selection);
    // A colour none of the sheet's markups has, so every selected markup changes.
    const StyleEdit edit = StyleEdits::stroke(ostrel::RGBA{0.31, 0.62, 0.17, 1});

    for (auto _ : state) {
        workspace.applyStyleEdit(&session, edit);
        state.PauseTiming();
        if (session.undoActionName() != QStringLiteral("Stroke Color")) {
            state.SkipWithError("the edit recorded no step");
            break;
        }
        session.undo();
        state.ResumeTiming();
    }
    state.counters["selected"] = double(selection.size());
}
BENCHMARK(strokeColorOnSelection)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
