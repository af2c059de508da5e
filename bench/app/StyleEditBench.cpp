// One style edit from the style bar or the properties panel on a large selection: a stroke
// colour given to 1,000 selected markups among 10,000 on 20 pages, through the workspace's
// applyStyleEdit with everything it sets off (the edit, the transient update with its
// annotation sync and thumbnail invalidation, and the recorded step). The undo that brings the
// markups back for the next round is not timed.

#include "../core/BenchMarkups.h"

#include "pdf/PdfDocument.h"
#include "session/DocumentSession.h"
#include "workspace/SettingsStore.h"
#include "workspace/StyleEdits.h"
#include "workspace/UiServices.h"
#include "workspace/WorkspaceModel.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace kestrin;
using ostrel::Markup;
using ostrel::MarkupCommand;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "StyleEditBench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// Nothing is asked during a style edit.
class SilentUi : public UiServices {
  public:
    void showAlert(const AlertText&) override {}
    SaveChoice askToSaveChanges(const AlertText&) override { return SaveChoice::cancel; }
    QStringList choosePdfsToOpen() override { return {}; }
    std::optional<QString> choosePdfSaveTarget(const QString&) override { return std::nullopt; }
    void copyToClipboard(const QString&) override {}
    void showInFileManager(const QString&) override {}
};

// `pages` pages the size of the benchmark sheet (2592 x 1728 points).
QByteArray sheetFile(int pages) {
    QByteArray file = "%PDF-1.7\n";
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    for (int p = 0; p < pages; ++p) {
        kids += QByteArray::number(3 + p) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2592 1728] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(file.size());
        file += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    file += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    file += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

// range(0) markups on 20 pages, every tenth of them selected.
void strokeColorOnSelection(benchmark::State& state) {
    ensureApplication();
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.filePath(QStringLiteral("data"))));
    SettingsStore settings(folder.filePath(QStringLiteral("Kestrin.ini")));
    SilentUi ui;
    WorkspaceModel workspace(settings, ui);

    const int pages = 20;
    const QList<Markup> markups = bench::sheetOfMarkups(int(state.range(0)), pages);
    DocumentSession session(*PdfDocument::openData(sheetFile(pages)), std::nullopt, QStringLiteral("Bench"));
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
