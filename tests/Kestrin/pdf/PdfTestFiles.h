#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <zlib.h>

#include <vector>

// Small PDF files written by hand for the layer's tests.
namespace pdftest {

// A file whose object n is objects[n - 1], with a correct cross-reference table; the catalog
// is object 1. `trailer` is added to the trailer dictionary.
inline QByteArray buildPdf(const std::vector<QByteArray>& objects, const QByteArray& trailer = {}) {
    QByteArray file = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(file.size());
        file += QByteArray::number(qulonglong(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = file.size();
    file += "xref\n0 " + QByteArray::number(qulonglong(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets) {
        file += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    file += "trailer\n<< /Size " + QByteArray::number(qulonglong(objects.size() + 1)) + " /Root 1 0 R " + trailer +
            " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file;
}

inline QByteArray stream(const QByteArray& dictionary, const QByteArray& data) {
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// One US Letter page (objects 1 to 5) showing `content` with Helvetica as /F1; extra objects
// follow as 6, 7, ...; `pageExtra` goes into the page dictionary.
inline QByteArray textPage(const QByteArray& content, const QByteArray& pageExtra = {},
                           const std::vector<QByteArray>& extra = {}) {
    std::vector<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R " +
            pageExtra + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream("", content),
    };
    objects.insert(objects.end(), extra.begin(), extra.end());
    return buildPdf(objects);
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file with the data of each stream it holds inflated after it (where it inflates), so
// that text kept in compressed object streams can be looked for.
inline QByteArray withStreamsInflated(const QByteArray& file) {
    QByteArray all = file;
    for (qsizetype at = file.indexOf("stream\n"); at >= 0; at = file.indexOf("stream\n", at + 7)) {
        if (at >= 3 && file.mid(at - 3, 3) == "end") {
            continue;
        }
        const QByteArray data = file.mid(at + 7, file.indexOf("endstream", at) - at - 7);
        z_stream z{};
        if (inflateInit(&z) != Z_OK) {
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        z.avail_in = uInt(data.size());
        char chunk[16384];
        int rc = Z_OK;
        while (rc == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(chunk);
            z.avail_out = sizeof chunk;
            rc = inflate(&z, Z_NO_FLUSH);
            all.append(chunk, qsizetype(sizeof chunk - z.avail_out));
        }
        inflateEnd(&z);
    }
    return all;
}

} // namespace pdftest
