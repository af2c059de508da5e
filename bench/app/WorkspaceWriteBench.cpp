// Saving a tab that holds 1,000 markups through the workspace, end to end: the session prepares
// the annotations with their appearances, the document is written and the tab marked saved.
// Compare with MarkupAppearanceBench's saveThousandMarkupsWithAppearances (appearances and save
// of the same markups without a session).

#include "../core/BenchMarkups.h"
#include "BenchApp.h"

#include "pdf/PdfDocument.h"
#include "session/DocumentSession.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

} // namespace
