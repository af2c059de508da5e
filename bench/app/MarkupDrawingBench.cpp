// Drawing markups as the page view does: a sheet of mixed kinds, one in ten
// turned, into a page image at two zoom factors; 1,000 of them over the floor
// plan's first page at 150 dpi next to the page's own render; one markup of each kind.
// Run the floor plan case under `valgrind --tool=callgrind` to count its instructions
// next to those of `mutool draw` of the bare page: one iteration
// (--benchmark_min_time=0.000001), counted inside the drawing only
// (--toggle-collect='kestrin::MarkupDrawing::draw*').

#include "../core/BenchMarkups.h"
#include "BenchApp.h"

#include "annotations/MarkupDrawing.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using bench::corpusFile;

// Fonts need an application object; benchmark_main makes none.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "MarkupDrawingBench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// The sheet is 2592 x 1728 points; `zoom` pixels per point.
void drawSheet(benchmark::State& state) {
    ensureApplication();
    const double zoom = double(state.range(1)) / 100.0;
    const QList<ostrel::Markup> markups = bench::sheetOfMarkups(int(state.range(0)));
    QImage image(int(2592 * zoom), int(1728 * zoom), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setTransform(QTransform(zoom, 0, 0, -zoom, 0, image.height()));
        for (const ostrel::Markup& markup : markups) {
            kestrin::MarkupDrawing::draw(markup, std::nullopt, painter);
        }
    }
    state.SetItemsProcessed(state.iterations() * markups.size());
}
BENCHMARK(drawSheet)->Args({1000, 50})->Args({1000, 100})->Unit(benchmark::kMillisecond);


constexpr double dpi150 = 150.0 / 72.0;

// Argument 0: the bare page, rendered from a freshly opened document as the view's first
// render; 1: the page's 1,000 markups alone, drawn onto the rendered page, as every repaint
// after the first draws them; 2: the same drawn for the first time (each iteration moves the
// page by a hair, so no stroke finds the coverage an earlier one kept).
void drawOverFloorPlan(benchmark::State& state) {
    ensureApplication();
    std::optional<kestrin::PdfDocument> doc = kestrin::PdfDocument::open(corpusFile("construction-plan-demo.pdf"));
    if (!doc) {
        state.SkipWithError("corpus file missing: run make_corpus.sh and set KESTRIN_BENCH_CORPUS");
        return;
    }
    const QRectF media = doc->page(0)->mediaBox();
    const QList<ostrel::Markup> markups =
        bench::sheetOfMarkups(1000, 1, 7, {media.x(), media.y(), media.width(), media.height()});
    const QImage page = doc->page(0)->render(dpi150, doc->page(0)->pixelBounds(dpi150));
    const bool markupsOnly = state.range(0) >= 1;
    const bool firstDraw = state.range(0) == 2;
    // Kept across runs: the framework runs the function more than once, and a run starting
    // from the first shift again would find the coverage of the run before.
    static double shift = 0;
    const QTransform toImage(dpi150, 0, 0, -dpi150, -media.x() * dpi150, (media.bottom()) * dpi150);
    if (markupsOnly && !firstDraw) {
        // The view's first draw, untimed: the loop measures the repaints after it.
        QImage image = page.copy();
        QPainter painter(&image);
        painter.setTransform(toImage);
        for (const ostrel::Markup& markup : markups) {
            kestrin::MarkupDrawing::draw(markup, std::nullopt, painter);
        }
    }
    for (auto _ : state) {
        if (!markupsOnly) {
            state.PauseTiming();
            doc = kestrin::PdfDocument::open(corpusFile("construction-plan-demo.pdf"));
            state.ResumeTiming();
            const kestrin::PdfPage first = *doc->page(0);
            QImage image = first.render(dpi150, first.pixelBounds(dpi150));
            benchmark::DoNotOptimize(image.constBits());
            continue;
        }
        state.PauseTiming();
        QImage image = page.copy();
        state.ResumeTiming();
        QPainter painter(&image);
        if (firstDraw) {
            shift += 1e-7;
        }
        painter.setTransform(toImage * QTransform::fromTranslate(firstDraw ? shift : 0, 0));
        for (const ostrel::Markup& markup : markups) {
            kestrin::MarkupDrawing::draw(markup, std::nullopt, painter);
        }
    }
    state.SetLabel(firstDraw ? "1000 markups, first draw" : markupsOnly ? "1000 markups" : "bare page");
}
BENCHMARK(drawOverFloorPlan)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void drawOneOfKind(benchmark::State& state) {
    ensureApplication();
    const auto kind = static_cast<ostrel::MarkupKind>(state.range(0));
    const QList<ostrel::Markup> markups = bench::sheetOfMarkups(400);
    QList<ostrel::Markup> ofKind;
    for (const ostrel::Markup& markup : markups) {
        if (markup.kind == kind) {
            ofKind.append(markup);
        }
    }
    if (ofKind.isEmpty()) {
        state.SkipWithError("no markup of this kind");
        return;
    }
    state.SetLabel(ostrel::name(kind).toStdString());
    QImage image(1296, 864, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setTransform(QTransform(0.5, 0, 0, -0.5, 0, image.height()));
    qsizetype i = 0;
    for (auto _ : state) {
        kestrin::MarkupDrawing::draw(ofKind[i++ % ofKind.size()], std::nullopt, painter);
    }
}
BENCHMARK(drawOneOfKind)->DenseRange(0, 15)->Unit(benchmark::kMicrosecond);

} // namespace
