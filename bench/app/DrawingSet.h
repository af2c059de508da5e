#pragma once

// The drawing set of the benchmarks: big-1081p.pdf of the corpus with 10,000 markups of
// sheetOfMarkups' mix spread over its pages (about nine a page), written by the workspace as the
// program writes a document. Made once and kept beside the corpus file it was made from.

#include "../core/BenchMarkups.h"
#include "BenchApp.h"

#include "editing/MarkupCommand.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "session/DocumentSession.h"
#include "workspace/SettingsStore.h"
#include "workspace/WorkspaceModel.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace bench {

inline constexpr int kDrawingSetMarkups = 10000;

inline QString drawingSetSource() { return corpusFile("big-1081p.pdf"); }
inline QString drawingSetFile() { return corpusFile("big-1081p-10000-markups.pdf"); }

// The set's markups, on pages of `pageSize` points.
inline QList<ostrel::Markup> drawingSetMarkups(int pages, QSizeF pageSize) {
    return sheetOfMarkups(kDrawingSetMarkups, pages, 11, ostrel::Rect2{0, 0, pageSize.width(), pageSize.height()});
}

// Makes the set unless it is there already; false, with the reason, when it could not be made.
// Written under another name first and renamed once complete, so a reader never sees half a file.
inline bool ensureDrawingSet(QString* reason) {
    const QString target = drawingSetFile();
    if (QFileInfo::exists(target)) {
        return true;
    }
    const QString source = drawingSetSource();
    std::optional<kestrin::PdfDocument> probe = kestrin::PdfDocument::open(source);
    if (!probe || probe->pageCount() == 0) {
        *reason = QStringLiteral("cannot open %1: make the corpus first").arg(source);
        return false;
    }
    const int pages = probe->pageCount();
    const QSizeF pageSize = probe->page(0)->size();
    probe.reset();

    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    kestrin::SettingsStore settings(home.filePath(QStringLiteral("Kestrin.ini")));
    SilentUi ui;
    kestrin::WorkspaceModel workspace(settings, ui);
    workspace.open({source});
    kestrin::DocumentSession* session = workspace.active();
    if (!session) {
        *reason = QStringLiteral("the workspace did not open %1").arg(source);
        return false;
    }
    std::vector<ostrel::MarkupCommand> adds;
    for (const ostrel::Markup& m : drawingSetMarkups(pages, pageSize)) {
        adds.push_back(ostrel::MarkupCommand::addMarkup(m));
    }
    session->perform(ostrel::MarkupCommand::group(std::move(adds)));
    const QString partial = target + QStringLiteral(".partial");
    QFile::remove(partial);
    if (!workspace.write(*session, partial) || ui.alerts > 0) {
        QFile::remove(partial);
        *reason = QStringLiteral("the workspace could not write %1").arg(partial);
        return false;
    }
    if (!QFile::rename(partial, target) && !QFileInfo::exists(target)) {
        *reason = QStringLiteral("cannot rename %1 to %2").arg(partial, target);
        return false;
    }
    return true;
}

} // namespace bench
