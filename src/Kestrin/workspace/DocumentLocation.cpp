/*
 * Makes a path absolute against the current directory, then tidies its text.
 */
#include "workspace/DocumentLocation.h"

#include <QDir>
#include <QFileInfo>

namespace kestrin::DocumentLocation {

QString standardized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace kestrin::DocumentLocation
