// Appearance streams for markups of every kind on one page, as the session writes them before
// a save: the appearances alone for 100, 1,000 and 10,000 markups, and for 1,000 with the full
// save. Counters: the saved file's size, its growth over the same file saved without
// appearances, the growth per markup, and the embedded font programs in the file.

#include "../core/BenchMarkups.h"

#include "annotations/KestrinMarkupAnnotation.h"
#include "annotations/MarkupAppearance.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace kestrin;

// Fonts need an application object; benchmark_main makes none.
void ensureApplication() {
    static int argc = 1;
    static char name[] = "MarkupAppearanceBench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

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

struct Sheet {
    PdfDocument document;
    std::vector<MarkupAppearance::Target> targets;
};

// The markups' annotations with their keys, as the session creates them.
Sheet sheetWithAnnotations(const QList<ostrel::Markup>& markups) {
    Sheet sheet{*PdfDocument::openData(sheetFile()), {}};
    PdfPage page = *sheet.document.page(0);
    sheet.targets.reserve(markups.size());
    for (const ostrel::Markup& m : markups) {
        const auto annotation = KestrinMarkupAnnotation::create(page, m, std::nullopt);
        sheet.targets.push_back({page, annotation->pdfAnnotation(), m, std::nullopt});
    }
    return sheet;
}

struct FontPrograms {
    int count = 0;
    qint64 bytes = 0; // decoded
};

// Distinct font programs the saved appearances embed.
FontPrograms embeddedFontPrograms(const QString& path) {
    const std::optional<PdfDocument> doc = PdfDocument::open(path);
    QSet<int> programs;
    for (const PdfAnnotation& a : doc->page(0)->annotations()) {
        const std::optional<PdfValue> ap = a.value("AP");
        const std::optional<PdfValue> form = ap && ap->member("N") ? doc->resolve(*ap->member("N")) : std::nullopt;
        const PdfValue* resources = form ? form->member("Resources") : nullptr;
        const PdfValue* fonts = resources ? resources->member("Font") : nullptr;
        if (!fonts || !fonts->toDictionary()) {
            continue;
        }
        for (const auto& entry : *fonts->toDictionary()) {
            const std::optional<PdfValue> font = doc->resolve(entry.second);
            const PdfValue* descendants = font ? font->member("DescendantFonts") : nullptr;
            if (!descendants || !descendants->toArray() || descendants->toArray()->empty()) {
                continue;
            }
            const std::optional<PdfValue> cid = doc->resolve(descendants->toArray()->front());
            const std::optional<PdfValue> descriptor =
                cid && cid->member("FontDescriptor") ? doc->resolve(*cid->member("FontDescriptor")) : std::nullopt;
            for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
                if (const PdfValue* program = descriptor ? descriptor->member(key) : nullptr) {
                    programs.insert(program->toReference().value_or(0));
                }
            }
        }
    }
    FontPrograms result{int(programs.size()), 0};
    for (int number : programs) {
        result.bytes += doc->streamData(PdfValue::reference(number)).value_or(QByteArray()).size();
    }
    return result;
}

// The argument is the number of markups: the time should grow with it linearly.
void appearancesForMarkups(benchmark::State& state) {
    ensureApplication();
    const QList<ostrel::Markup> markups = bench::sheetOfMarkups(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<Sheet>(sheetWithAnnotations(markups));
        state.ResumeTiming();
        if (!MarkupAppearance::apply(sheet->targets)) {
            state.SkipWithError("appearances failed");
            break;
        }
        state.PauseTiming();
        sheet.reset(); // closing the document is not part of it
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * markups.size());
}
BENCHMARK(appearancesForMarkups)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void saveThousandMarkupsWithAppearances(benchmark::State& state) {
    ensureApplication();
    QTemporaryDir dir;
    const QList<ostrel::Markup> markups = bench::sheetOfMarkups(1000);
    const QString bare = dir.filePath(QStringLiteral("bare.pdf"));
    const QString target = dir.filePath(QStringLiteral("sheet.pdf"));
    if (!sheetWithAnnotations(markups).document.save(bare)) {
        state.SkipWithError("save failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto sheet = std::make_unique<Sheet>(sheetWithAnnotations(markups));
        state.ResumeTiming();
        if (!MarkupAppearance::apply(sheet->targets) || !sheet->document.save(target)) {
            state.SkipWithError("appearances or save failed");
            break;
        }
        state.PauseTiming();
        sheet.reset(); // closing the document is not part of it
        state.ResumeTiming();
    }
    const double size = double(QFileInfo(target).size());
    const double growth = size - double(QFileInfo(bare).size());
    state.counters["saved_KB"] = size / 1024;
    state.counters["growth_KB"] = growth / 1024;
    state.counters["growth_B_per_markup"] = growth / markups.size();
    const FontPrograms fonts = embeddedFontPrograms(target);
    state.counters["font_programs"] = fonts.count;
    state.counters["font_program_KB"] = double(fonts.bytes) / 1024;
}
BENCHMARK(saveThousandMarkupsWithAppearances)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
