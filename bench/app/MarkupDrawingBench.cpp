// Drawing markups as the page view does: a sheet of mixed kinds, one in ten
// turned, into a page image at two zoom factors, and one markup of each kind.

#include "../core/BenchMarkups.h"

#include "annotations/MarkupDrawing.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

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
