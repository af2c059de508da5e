#pragma once

// What the application benchmarks share: the one application object, the benchmark corpus,
// peak memory, blank sheets to put markups on, and a user interface that answers nothing.

#include "workspace/UiServices.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QList>
#include <QString>

#include <sys/resource.h>

namespace bench {

// Fonts, images and annotations need a GUI application; offscreen, made once.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "KestrinBench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// A file of the benchmark corpus: $KESTRIN_BENCH_CORPUS, else the folder beside the shared one.
inline QString corpusFile(const char* name) {
    QString folder = qEnvironmentVariable("KESTRIN_BENCH_CORPUS");
    if (folder.isEmpty()) {
        folder = QStringLiteral(KESTRIN_SHARED_DIR "/../bench-corpus");
    }
    return QDir(folder).filePath(QString::fromUtf8(name));
}

inline void reportPeakMemory(benchmark::State& state) {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A PDF of `pages` empty pages the size of the benchmark sheet (2592 x 1728 points).
inline QByteArray sheetFile(int pages = 1) {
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

// Nobody answers; alerts are counted, as one means the benchmarked work failed.
class SilentUi : public kestrin::UiServices {
  public:
    int alerts = 0;
    void showAlert(const kestrin::AlertText&) override { ++alerts; }
    kestrin::SaveChoice askToSaveChanges(const kestrin::AlertText&) override { return kestrin::SaveChoice::cancel; }
    bool confirm(const kestrin::AlertText&, const QString&, kestrin::ActionKind) override { return false; }
    QStringList choosePdfsToOpen(const QString&) override { return {}; }
    std::optional<QString> choosePdfSaveTarget(const QString&, const QString&) override {
        return std::nullopt;
    }
    void copyToClipboard(const QString&) override {}
    void showInFileManager(const QString&) override {}
};

} // namespace bench
