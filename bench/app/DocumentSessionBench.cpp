// The document session at the scale of real drawing sets:
// - opening plan-1000-markups.pdf (1,000 annotations of another program) into a session, and the
//   same file after a Kestrin save, next to the floor of the same work done directly: every
//   annotation read through the bridge and the serializer, and the 1,000 managed annotations made;
// - one added markup and its undo with 1,000 and 10,000 markups on 20 pages;
// - preparing a save of 1,000 markups and saving (beside MarkupAppearanceBench);
// - deleting 1,000 selected of 10,000 markups and undoing it: one group of 1,000 removals whose
//   inverse is computed removal by removal against the state each one meets;
// - one pointer move with every snap on and the hover test, on a page of 1,000 and 10,000 markups;
// - one drag event of a move of 1, 100 and 1,000 selected markups on a page of 10,000 (previews and
//   their live annotation updates), and the same previews without the annotation updates;
// - one drag event of a rectangle drag (snapping, live readout) and the preview markup the canvas
//   asks for at every redraw.
// The corpus is read from $KESTRIN_BENCH_CORPUS (default ../bench-corpus next to the shared folder).

#include "../core/BenchMarkups.h"
#include "BenchApp.h"

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/KestrinMarkupAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "session/DocumentSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using bench::corpusFile;

using namespace kestrin;
using ostrel::Markup;
using ostrel::MarkupCommand;


// A session holding the markups, taken in as one step and then marked clean.
std::unique_ptr<DocumentSession> sessionWith(const QList<Markup>& markups, int pages) {
    auto session = std::make_unique<DocumentSession>(*PdfDocument::openData(bench::sheetFile(pages)), std::nullopt,
                                                     QStringLiteral("Bench"));
    std::vector<MarkupCommand> adds;
    adds.reserve(std::size_t(markups.size()));
    for (const Markup& m : markups) {
        adds.push_back(MarkupCommand::addMarkup(m));
    }
    session->perform(MarkupCommand::group(std::move(adds)));
    return session;
}

// The same file saved by a session after an edit of every markup (unedited, another program's
// annotations are saved as they were): every markup carries its payload and its appearance.
const QString& savedByKestrin() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString target = dir.filePath(QStringLiteral("plan-1000-saved.pdf"));
        DocumentSession session(*PdfDocument::open(corpusFile("plan-1000-markups.pdf")), std::nullopt,
                                QStringLiteral("plan"));
        std::vector<MarkupCommand> touches;
        for (const Markup& m : session.state().markups) {
            Markup touched = m;
            touched.modifiedAt = m.modifiedAt.addSecs(1);
            touches.push_back(MarkupCommand::replaceMarkup(m, std::move(touched)));
        }
        session.perform(MarkupCommand::group(std::move(touches)));
        session.prepareForSave();
        session.pdfDocument().save(target);
        return target;
    }();
    return path;
}

// The floor: read every annotation and make the managed ones, with nothing else around it.
void importFloor(benchmark::State& state, const QString& path) {
    bench::ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<PdfDocument> doc = PdfDocument::open(path);
        state.ResumeTiming();
        if (!doc) {
            state.SkipWithError("no corpus: run ../shared/bench/make_corpus.sh");
            break;
        }
        std::vector<std::pair<PdfPage, Markup>> read;
        for (int p = 0; p < doc->pageCount(); ++p) {
            PdfPage page = *doc->page(p);
            for (const PdfAnnotation& a : page.annotations()) {
                if (std::optional<Markup> m = ostrel::AnnotationSerializer::markup(AnnotationBridge::read(a), p)) {
                    read.emplace_back(page, *m);
                }
            }
        }
        std::vector<std::shared_ptr<KestrinMarkupAnnotation>> made;
        made.reserve(read.size());
        for (auto& [page, m] : read) {
            made.push_back(KestrinMarkupAnnotation::create(page, m, std::nullopt));
        }
        benchmark::DoNotOptimize(made.data());
        state.counters["markups"] = double(read.size());
        state.PauseTiming();
        made.clear();
        doc.reset();
        state.ResumeTiming();
    }
}

void importSession(benchmark::State& state, const QString& path) {
    bench::ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<PdfDocument> doc = PdfDocument::open(path);
        state.ResumeTiming();
        if (!doc) {
            state.SkipWithError("no corpus: run ../shared/bench/make_corpus.sh");
            break;
        }
        auto session = std::make_unique<DocumentSession>(*doc, path, QStringLiteral("plan"));
        state.counters["markups"] = double(session->state().markups.size());
        state.PauseTiming();
        session.reset();
        doc.reset();
        state.ResumeTiming();
    }
}

void importFloorForeign(benchmark::State& state) { importFloor(state, corpusFile("plan-1000-markups.pdf")); }
void importForeign(benchmark::State& state) { importSession(state, corpusFile("plan-1000-markups.pdf")); }
void importFloorSaved(benchmark::State& state) { importFloor(state, savedByKestrin()); }
void importSaved(benchmark::State& state) { importSession(state, savedByKestrin()); }
BENCHMARK(importFloorForeign)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(importForeign)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(importFloorSaved)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(importSaved)->Unit(benchmark::kMillisecond)->UseRealTime();

// One drawn markup and its undo; the state holds range(0) markups on 20 pages throughout.
void performAdd(benchmark::State& state) {
    bench::ensureApplication();
    const QList<Markup> markups = bench::sheetOfMarkups(int(state.range(0)), 20);
    auto session = sessionWith(markups, 20);
    Markup drawn = bench::sheetOfMarkups(1, 20, 99).front();
    drawn.id = QUuid::createUuid();
    for (auto _ : state) {
        session->perform(MarkupCommand::addMarkup(drawn), QStringLiteral("Rectangle"));
        state.PauseTiming();
        session->undo();
        state.ResumeTiming();
    }
}

void undoAdd(benchmark::State& state) {
    bench::ensureApplication();
    const QList<Markup> markups = bench::sheetOfMarkups(int(state.range(0)), 20);
    auto session = sessionWith(markups, 20);
    Markup drawn = bench::sheetOfMarkups(1, 20, 99).front();
    drawn.id = QUuid::createUuid();
    for (auto _ : state) {
        state.PauseTiming();
        session->perform(MarkupCommand::addMarkup(drawn), QStringLiteral("Rectangle"));
        state.ResumeTiming();
        session->undo();
    }
}
BENCHMARK(performAdd)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(undoAdd)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void prepareAndSaveThousandMarkups(benchmark::State& state) {
    bench::ensureApplication();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("sheet.pdf"));
    const QList<Markup> markups = bench::sheetOfMarkups(1000);
    for (auto _ : state) {
        state.PauseTiming();
        auto session = sessionWith(markups, 1);
        state.ResumeTiming();
        if (session->prepareForSave() || !session->pdfDocument().save(target)) {
            state.SkipWithError("prepare or save failed");
            break;
        }
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(prepareAndSaveThousandMarkups)->Unit(benchmark::kMillisecond)->UseRealTime();

// plan-1000-markups.pdf opened and saved without an edit, as Save does it.
void prepareAndSaveForeign(benchmark::State& state) {
    bench::ensureApplication();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("plan.pdf"));
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<PdfDocument> doc = PdfDocument::open(corpusFile("plan-1000-markups.pdf"));
        if (!doc) {
            state.SkipWithError("no corpus: run ../shared/bench/make_corpus.sh");
            break;
        }
        auto session = std::make_unique<DocumentSession>(*doc, std::nullopt, QStringLiteral("plan"));
        QCoreApplication::sendPostedEvents(session.get());
        state.ResumeTiming();
        if (session->prepareForSave() || !session->pdfDocument().save(target)) {
            state.SkipWithError("prepare or save failed");
            break;
        }
        state.PauseTiming();
        session.reset();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(prepareAndSaveForeign)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every tenth markup selected, so the removals are spread over the whole drawing order.
QSet<QUuid> everyTenth(const QList<Markup>& markups) {
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < markups.size(); i += 10) {
        ids.insert(markups[i].id);
    }
    return ids;
}

void deleteSelection(benchmark::State& state) {
    bench::ensureApplication();
    const QList<Markup> markups = bench::sheetOfMarkups(int(state.range(0)), 20);
    auto session = sessionWith(markups, 20);
    const QSet<QUuid> selected = everyTenth(markups);
    for (auto _ : state) {
        session->setSelection(selected);
        session->deleteSelection();
        state.PauseTiming();
        session->undo();
        state.ResumeTiming();
    }
}

void undoDeleteSelection(benchmark::State& state) {
    bench::ensureApplication();
    const QList<Markup> markups = bench::sheetOfMarkups(int(state.range(0)), 20);
    auto session = sessionWith(markups, 20);
    const QSet<QUuid> selected = everyTenth(markups);
    for (auto _ : state) {
        state.PauseTiming();
        session->setSelection(selected);
        session->deleteSelection();
        state.ResumeTiming();
        session->undo();
    }
}
BENCHMARK(deleteSelection)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(undoDeleteSelection)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The points a pointer visits, spread over the whole benchmark sheet.
QList<ostrel::Vec2> pointerPath(int count) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> x(0, 2592), y(0, 1728);
    QList<ostrel::Vec2> points;
    for (int i = 0; i < count; ++i) {
        points.append({x(rng), y(rng)});
    }
    return points;
}

// One move of the pointer tool with the grid, page and markup snaps on, and the hover test.
void pointerMovedSnapping(benchmark::State& state) {
    bench::ensureApplication();
    auto session = sessionWith(bench::sheetOfMarkups(int(state.range(0)), 1), 1);
    ostrel::ToolContext context;
    context.tool = ostrel::EditorTool::pointer;
    context.snapGrid = context.snapContent = context.snapMarkup = true;
    const QList<ostrel::Vec2> path = pointerPath(4096);
    qsizetype i = 0;
    for (auto _ : state) {
        session->pointerMoved(0, path[i++ % path.size()], context);
    }
}
BENCHMARK(pointerMovedSnapping)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Presses on a large unturned rectangle of the sheet with it and `count - 1` others selected,
// until the press starts a move of exactly them (another markup may lie on top, or a handle).
bool startMove(DocumentSession& session, const QList<Markup>& markups, int count, int page) {
    ostrel::ToolContext pointer;
    pointer.tool = ostrel::EditorTool::pointer;
    for (const Markup& m : markups) {
        const auto* r = m.geometry.as<ostrel::MarkupGeometry::Rectangle>();
        if (!r || m.rotationDegrees != 0 || r->rect.height < 100) {
            continue;
        }
        QSet<QUuid> selected{m.id};
        for (qsizetype i = 0; selected.size() < count && i < markups.size(); i += 7) {
            selected.insert(markups[i].id);
        }
        session.setSelection(selected);
        session.pointerDown(page, {r->rect.x, r->rect.y + r->rect.height / 4}, 1, pointer);
        const auto* move = session.interaction().as<Interaction::Move>();
        if (move && move->originals.size() == count) {
            return true;
        }
        session.cancelInteraction();
    }
    return false;
}

// One drag event of a move; on page 0 every moved markup's annotation follows, on a page the
// document lacks there are no annotations and only the previews are made.
void moveDrag(benchmark::State& state, int page) {
    bench::ensureApplication();
    QList<Markup> markups = bench::sheetOfMarkups(10000, 1);
    for (Markup& m : markups) {
        m.pageIndex = page;
    }
    auto session = sessionWith(markups, 1);
    if (!startMove(*session, markups, int(state.range(0)), page)) {
        state.SkipWithError("no press starts the move");
        return;
    }
    ostrel::ToolContext pointer;
    pointer.tool = ostrel::EditorTool::pointer;
    const ostrel::Vec2 start = session->interaction().as<Interaction::Move>()->start;
    int i = 0;
    for (auto _ : state) {
        session->pointerDragged(page, start + ostrel::Vec2{double(1 + i % 50), double(i % 30)}, pointer);
        ++i;
    }
    session->cancelInteraction();
}
void moveDragLive(benchmark::State& state) { moveDrag(state, 0); }
void moveDragPreviewsOnly(benchmark::State& state) { moveDrag(state, 5); }
BENCHMARK(moveDragLive)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(moveDragPreviewsOnly)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One event of a rectangle drag (0) or of a polygon's hover (1): snapping, the gesture and the
// live readout; then the preview markup, as the canvas asks for it at every redraw.
void gestureEventAndPreview(benchmark::State& state) {
    bench::ensureApplication();
    auto session = sessionWith({}, 1);
    ostrel::ToolContext context;
    context.tool = state.range(0) == 0 ? ostrel::EditorTool::rectangle : ostrel::EditorTool::polygon;
    session->pointerDown(0, {100, 100}, 1, context);
    for (int k = 1; state.range(0) != 0 && k < 8; ++k) {
        session->pointerDown(0, {100.0 + 40 * k, 100.0 + 25 * (k % 3)}, 1, context);
    }
    int i = 0;
    for (auto _ : state) {
        const ostrel::Vec2 p{200.0 + i % 100, 300.0 + i % 70};
        if (state.range(0) == 0) {
            session->pointerDragged(0, p, context);
        } else {
            session->pointerMoved(0, p, context);
        }
        benchmark::DoNotOptimize(session->draftPreviewMarkup(context));
        ++i;
    }
    if (session->liveReadout().isEmpty() || !session->draftPreviewMarkup(context)) {
        state.SkipWithError("no readout or no preview");
    }
}
BENCHMARK(gestureEventAndPreview)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
