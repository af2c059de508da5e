#include "workspace/UiServices.h"

#include <QDir>
#include <QFileInfo>

namespace kestrin {

AlertText AlertText::couldNotCreatePdf() {
    return {QStringLiteral("Could not create a PDF"),
            QStringLiteral("Kestrin could not create a blank page.")};
}

AlertText AlertText::couldNotOpen(const QString& fileName) {
    return {QStringLiteral("Could not open ") + fileName,
            QStringLiteral("The file is not a PDF Kestrin can read.")};
}

AlertText AlertText::couldNotFind(const QString& path) {
    return {QStringLiteral("Could not open ") + QFileInfo(path).fileName(),
            QStringLiteral("The file “") + QDir::toNativeSeparators(path) + QStringLiteral("” could not be found.")};
}

AlertText AlertText::couldNotSave(const QString& fileName, const QString& reason) {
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
    if (path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        return path;
    }
    return path + QStringLiteral(".pdf");
}

} // namespace kestrin
