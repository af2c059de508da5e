#pragma once

#include <QFile>
#include <QString>

namespace pdftest {

// A file of `bytes` that only begins like a PDF, sparse (it takes no disk): MuPDF reads through
// all of it looking for objects, which takes a while.
inline bool writeLargeBrokenPdf(const QString& path, qint64 bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("%PDF-1.7\n") == 9 && file.resize(bytes);
}

} // namespace pdftest
