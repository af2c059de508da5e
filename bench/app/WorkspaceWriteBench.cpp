// Saving a tab that holds 1,000 markups through the workspace, end to end: the session prepares
// the annotations with their appearances, the document is written and the tab marked saved.
// Compare with MarkupAppearanceBench's saveThousandMarkupsWithAppearances (appearances and save
// of the same markups without a session).

#include "../core/BenchMarkups.h"

#include "pdf/PdfDocument.h"
#include "session/DocumentSession.h"
#include "workspace/SettingsStore.h"
#include "workspace/UiServices.h"
#include "workspace/WorkspaceModel.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace kestrin;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "WorkspaceWriteBench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// Nobody answers: an alert here means the write failed.
class SilentUi : public UiServices {
public:
    int alerts = 0;
    void showAlert(const AlertText&) override { ++alerts; }
    SaveChoice askToSaveChanges(const AlertText&) override { return SaveChoice::cancel; }
    QStringList choosePdfsToOpen() override { return {}; }
    std::optional<QString> choosePdfSaveTarget(const QString&) override { return std::nullopt; }
    void copyToClipboard(const QString&) override {}
    void showInFileManager(const QString&) override {}
};

// One page the size of the benchmark sheet.
QByteArray sheetFile() {
    QByteArray file = "%PDF-1.7\n";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2592 1728] >>",
    };
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(file.size());
        file += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    file += "xref\n0 4\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    file += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

void writeTabWithThousandMarkups(benchmark::State& state) {
    ensureApplication();
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    SettingsStore settings(dir.filePath(QStringLiteral("Kestrin.ini")));
    SilentUi ui;
    WorkspaceModel workspace(settings, ui);
    const QString target = dir.filePath(QStringLiteral("sheet.pdf"));
    const QList<ostrel::Markup> markups = bench::sheetOfMarkups(1000);
    for (auto _ : state) {
        state.PauseTiming();
        auto session = std::make_unique<DocumentSession>(*PdfDocument::openData(sheetFile()), std::nullopt,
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
