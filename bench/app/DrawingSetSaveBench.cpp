// Saving a drawing set through the workspace after one markup moved, as the user does: the file
// is opened in a new tab, one markup is moved, and the tab is saved.
//
// The set is $KESTRIN_BENCH_SET, made from $KESTRIN_BENCH_SET_BASE (scripts/bench-drawing-set
// passes the corpus's set); without them, 2,000 markups of BenchMarkups' mix on 20 blank sheets,
// written once through the workspace. Counters: the size the save leaves, peak memory (run each
// benchmark in a process of its own for a figure of the save alone), the change of size when a
// tab is saved twice without an edit, and the bytes a markup adds to the file (bytesPerMarkup),
// as the set holds it and as a save leaves it, against the base file saved without markups.

#include "../core/BenchMarkups.h"
#include "BenchApp.h"

#include "markup/MarkupTransform.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "session/DocumentSession.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace kestrin;

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

WorkspaceModel& workspace() {
    static SettingsStore settings(scratch().filePath(QStringLiteral("Kestrin.ini")));
    static bench::SilentUi ui;
    static WorkspaceModel model(settings, ui);
    return model;
}

std::unique_ptr<DocumentSession> openTab(const QString& path) {
    std::optional<PdfDocument> doc = PdfDocument::open(path);
    if (!doc) {
        return nullptr;
    }
    auto session = std::make_unique<DocumentSession>(*doc, path, QFileInfo(path).fileName());
    QCoreApplication::sendPostedEvents(session.get()); // the import's annotations, as the event loop makes them
    return session;
}

struct DrawingSet {
    QString base; // the file it was made from
    QString path;
    int markups = 0;
};

// The set; made once per run.
const DrawingSet& drawingSet() {
    static const DrawingSet set = [] {
        DrawingSet made{qEnvironmentVariable("KESTRIN_BENCH_SET_BASE"), qEnvironmentVariable("KESTRIN_BENCH_SET")};
        if (made.path.isEmpty()) {
            made.base = scratch().filePath(QStringLiteral("sheets.pdf"));
            QFile file(made.base);
            if (!file.open(QIODevice::WriteOnly) || file.write(bench::sheetFile(20)) < 0) {
                return DrawingSet{};
            }
            file.close();
            auto session = openTab(made.base);
            const QList<ostrel::Markup> all = bench::sheetOfMarkups(2000, session->pdfDocument().pageCount());
            std::vector<ostrel::MarkupCommand> adds;
            for (const ostrel::Markup& m : all) {
                adds.push_back(ostrel::MarkupCommand::addMarkup(m));
            }
            session->perform(ostrel::MarkupCommand::group(std::move(adds)));
            made.path = scratch().filePath(QStringLiteral("set.pdf"));
            if (!workspace().write(*session, made.path)) {
                return DrawingSet{};
            }
        }
        auto session = openTab(made.path);
        made.markups = session ? int(session->state().markups.size()) : 0;
        return made;
    }();
    return set;
}

// Moves the n-th markup a little, as a drag does.
void moveOne(DocumentSession& session, int n) {
    const ostrel::Markup m = session.state().markups[n % session.state().markups.size()];
    session.perform(ostrel::MarkupCommand::replaceMarkup(m, ostrel::MarkupTransform::translated(m, {12, 8}, std::nullopt)),
                    QStringLiteral("Move Markup"));
}

// The first save after opening the set and moving one markup.
void saveAfterOneEditOnOpening(benchmark::State& state) {
    bench::ensureApplication();
    const DrawingSet& set = drawingSet();
    if (set.markups == 0) {
        state.SkipWithError("no drawing set");
        return;
    }
    const QString target = scratch().filePath(QStringLiteral("saved.pdf"));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        QFile::copy(set.path, target);
        auto session = openTab(target);
        moveOne(*session, n++);
        state.ResumeTiming();
        if (!workspace().write(*session, target)) {
            state.SkipWithError("save failed");
            break;
        }
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(target).size()) / 1e6;
    bench::reportPeakMemory(state);
}
BENCHMARK(saveAfterOneEditOnOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What a markup costs in the file: the set as it was made and as a save after one edit leaves it,
// against its base file saved without markups.
void bytesPerMarkup(benchmark::State& state) {
    bench::ensureApplication();
    const DrawingSet& set = drawingSet();
    if (set.markups == 0) {
        state.SkipWithError("no drawing set");
        return;
    }
    const QString bare = scratch().filePath(QStringLiteral("bare.pdf"));
    const QString target = scratch().filePath(QStringLiteral("measured.pdf"));
    for (auto _ : state) {
        auto base = openTab(set.base);
        QFile::remove(target);
        QFile::copy(set.path, target);
        auto session = openTab(target);
        moveOne(*session, 0);
        if (!base || !workspace().write(*base, bare) || !workspace().write(*session, target)) {
            state.SkipWithError("save failed");
            return;
        }
    }
    const auto perMarkup = [&](const QString& path) {
        return double(QFileInfo(path).size() - QFileInfo(bare).size()) / set.markups;
    };
    state.counters["set_bytes_per_markup"] = perMarkup(set.path);
    state.counters["saved_bytes_per_markup"] = perMarkup(target);
}
BENCHMARK(bytesPerMarkup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Later saves of one open tab, each after one more markup moved; then the change of size when
// the tab is saved twice more without an edit.
void saveAfterOneEdit(benchmark::State& state) {
    bench::ensureApplication();
    const DrawingSet& set = drawingSet();
    if (set.markups == 0) {
        state.SkipWithError("no drawing set");
        return;
    }
    const QString target = scratch().filePath(QStringLiteral("edited.pdf"));
    QFile::remove(target);
    QFile::copy(set.path, target);
    auto session = openTab(target);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        moveOne(*session, n++);
        state.ResumeTiming();
        if (!workspace().write(*session, target)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    workspace().write(*session, target);
    const qint64 once = QFileInfo(target).size();
    workspace().write(*session, target);
    state.counters["unedited_resave_bytes"] = double(std::abs(QFileInfo(target).size() - once));
    state.counters["file_MB"] = double(once) / 1e6;
    bench::reportPeakMemory(state);
}
BENCHMARK(saveAfterOneEdit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
