/*
 * Composes the wording of the alerts from file names, paths and reasons, and completes a path's
 * PDF ending. The functions only build and return strings: they show nothing and keep no state, so
 * the caller decides when an alert appears.
 */
#include "workspace/UiServices.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kestrin {

AlertText AlertText::couldNotCreatePdf() {
    return {QStringLiteral("Could not create a PDF"),
            QStringLiteral("Kestrin could not create a blank page.")};
}

AlertText AlertText::couldNotOpen(const QString& fileName) {
    return {QStringLiteral("Could not open ") + fileName,
            QStringLiteral("The file is not a PDF Kestrin can read.")};
}

AlertText AlertText::couldNotOpenSeveral(const QList<std::pair<QString, AlertText>>& each) {
    // Enough to recognise what went wrong; the alert must still fit on the screen.
    constexpr qsizetype mostListed = 8;
    QStringList lines;
    // With 10 failures, 8 lines are listed and the last line says "and 2 more."; with exactly 8
    // the closing line is left out. The heading below counts the whole list, not just the lines
    // shown.
    for (qsizetype i = 0; i < std::min(each.size(), mostListed); ++i) {
        lines.append(each[i].first + QStringLiteral(": ") + each[i].second.informative);
    }
    if (each.size() > mostListed) {
        lines.append(QStringLiteral("and %1 more.").arg(each.size() - mostListed));
    }
    return {QStringLiteral("Could not open %1 files").arg(each.size()), lines.join(QLatin1Char('\n'))};
}

AlertText AlertText::couldNotFind(const QString& path) {
    // The message names the file alone to stay short, while the text under it gives the full path
    // with the separators of the platform.
    return {QStringLiteral("Could not open ") + QFileInfo(path).fileName(),
            QStringLiteral("The file “") + QDir::toNativeSeparators(path) + QStringLiteral("” could not be found.")};
}

AlertText AlertText::couldNotSave(const QString& fileName, const QString& reason) {
    // A reason of " disk full" becomes "Disk full.", and one that already ends in a full stop gets
    // no second one. A reason that is empty or only white space stays empty, which leaves the
    // alert without a detail; the test also guards the access to the first character.
    QString detail = reason.trimmed();
    if (!detail.isEmpty()) {
        detail[0] = detail[0].toUpper();
        if (!detail.endsWith(QLatin1Char('.'))) {
            detail += QLatin1Char('.');
        }
    }
    return {QStringLiteral("Could not save ") + fileName,
            QStringLiteral("The PDF could not be written. The markups are still in this tab."), detail};
}

AlertText AlertText::openInAnotherTab(const QString& fileName) {
    return {QStringLiteral("Could not save ") + fileName,
            QStringLiteral("“") + fileName +
                QStringLiteral("” is open in another tab. Choose another name, or close that tab first.")};
}

AlertText AlertText::changedByAnotherProgram(const QString& fileName) {
    return {QStringLiteral("“") + fileName + QStringLiteral("” was changed by another program since Kestrin opened it."),
            QStringLiteral("Saving would replace those changes. Save As… keeps both; the markups stay in this tab.")};
}

AlertText AlertText::notSavedToDiskYet() {
    return {QStringLiteral("Show in File Manager"),
            QStringLiteral("This document has not been saved to disk yet.")};
}

AlertText AlertText::savedToolsUnreadable(const QString& keptAs) {
    return {QStringLiteral("Your saved tools could not be read; the defaults are shown."),
            QStringLiteral("The file was kept as ") + keptAs + QStringLiteral(".")};
}

AlertText AlertText::saveChanges(const QString& displayName) {
    return {QStringLiteral("Do you want to save the changes to ") + displayName + QStringLiteral("?"),
            QStringLiteral("Your changes will be lost if you don't save them.")};
}

AlertText AlertText::restoreDefaultTools() {
    return {QStringLiteral("Restore the default tools?"), QStringLiteral("Your saved tools will be removed.")};
}

AlertText AlertText::deleteTool(const QString& name) {
    return {QStringLiteral("Delete “") + name + QStringLiteral("”?"), QStringLiteral("This saved tool will be removed.")};
}

QString withPdfEnding(const QString& path) {
    // "Plan.PDF" comes back as it is and "plan" becomes "plan.pdf". Another ending is kept and
    // added to, so "plan.txt" becomes "plan.txt.pdf".
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        return path;
    }
    return path + QStringLiteral(".pdf");
}

} // namespace kestrin
