// The markups list and the search panel at the scale of real drawing sets:
// - one refresh of the markups list over 10,000 markups of every kind on 50 pages (the core's
//   filter and stable sort, then the table model's update), for each sort key and for a search
//   text; the counter "refreshes" says how many refreshes one typed character costs;
// - the search panel's search for a word big-1081p.pdf does not contain, which runs on the main
//   thread through every page of the document.
// The corpus is read from $KESTRIN_BENCH_CORPUS (default ../bench-corpus next to the shared folder).

#include "../core/BenchMarkups.h"
#include "BenchApp.h"

#include "editing/MarkupCommand.h"
#include "panels/MarkupsListPanel.h"
#include "panels/SearchPanel.h"
#include "pdf/PdfDocument.h"
#include "session/DocumentSession.h"
#include "widgets/KestrinButtonStyle.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using bench::corpusFile;

using namespace kestrin;
using ostrel::Markup;
using ostrel::MarkupCommand;

// The panels are widgets: they need a QApplication, not the shared QGuiApplication.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "SidePanelsBench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
    }
}


// A session of 10,000 markups on 50 pages and its markups list, shown offscreen.
struct ListedDocument {
    std::unique_ptr<DocumentSession> session;
    std::unique_ptr<MarkupsListPanel> panel;
};

ListedDocument& listedDocument() {
    static ListedDocument doc = [] {
        ensureApplication();
        ListedDocument d;
        d.session = std::make_unique<DocumentSession>(*PdfDocument::openData(bench::sheetFile(50)), std::nullopt,
                                                      QStringLiteral("Bench"));
        std::vector<MarkupCommand> adds;
        for (const Markup& m : bench::sheetOfMarkups(10000, 50)) {
            adds.push_back(MarkupCommand::addMarkup(m));
        }
        d.session->perform(MarkupCommand::group(std::move(adds)));
        d.panel = std::make_unique<MarkupsListPanel>(d.session.get());
        d.panel->resize(1000, 400);
        d.panel->show();
        QApplication::processEvents();
        return d;
    }();
    return doc;
}

void chooseSortKey(MarkupsListPanel& panel, ostrel::MarkupSortKey key) {
    panel.sortMenuButton()->menu()->actions().at(int(key))->trigger();
}

// Each iteration presses the direction button: one refresh in the chosen key.
void listRefreshBySortKey(benchmark::State& state) {
    ListedDocument& doc = listedDocument();
    const auto key = ostrel::MarkupSortKey(state.range(0));
    state.SetLabel(MarkupsListPanel::sortTitle(key).toStdString());
    doc.panel->searchField()->clear();
    chooseSortKey(*doc.panel, key);
    const int before = doc.panel->refreshCount();
    for (auto _ : state) {
        doc.panel->directionButton()->click();
    }
    state.counters["refreshes"] = benchmark::Counter(double(doc.panel->refreshCount() - before),
                                                     benchmark::Counter::kAvgIterations);
}
BENCHMARK(listRefreshBySortKey)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Each iteration types one character into the search field (or takes it away again).
void listRefreshWhileTyping(benchmark::State& state) {
    ListedDocument& doc = listedDocument();
    const auto key = ostrel::MarkupSortKey(state.range(0));
    state.SetLabel(MarkupsListPanel::sortTitle(key).toStdString());
    chooseSortKey(*doc.panel, key);
    QLineEdit* field = doc.panel->searchField();
    // "d" and "do" keep different rows, so every step replaces the table's rows.
    field->setText(QStringLiteral("d"));
    const int before = doc.panel->refreshCount();
    bool longer = true;
    for (auto _ : state) {
        field->setText(longer ? QStringLiteral("do") : QStringLiteral("d"));
        longer = !longer;
    }
    state.counters["refreshes"] = benchmark::Counter(double(doc.panel->refreshCount() - before),
                                                     benchmark::Counter::kAvgIterations);
    field->clear();
}
BENCHMARK(listRefreshWhileTyping)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// A word the 1,081 pages do not hold: every page's text is read.
void searchAbsentWordInBigDocument(benchmark::State& state) {
    ensureApplication();
    const std::optional<PdfDocument> doc = PdfDocument::open(corpusFile("big-1081p.pdf"));
    if (!doc) {
        state.SkipWithError("big-1081p.pdf not found");
        return;
    }
    state.SetLabel(std::to_string(doc->pageCount()) + " pages");
    for (auto _ : state) {
        benchmark::DoNotOptimize(SearchPanel::findHits({}, *doc, QStringLiteral("xylophonequartz")));
    }
}
BENCHMARK(searchAbsentWordInBigDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
