#pragma once

#include "pdf/PdfTestFiles.h"

#include <QByteArray>
#include <QRectF>

#include <cmath>

#include <vector>

// Documents made for the canvas tests.
namespace canvastest {

struct PageSpec {
    QRectF mediaBox{0, 0, 612, 792};
    QRectF cropBox;  // none when empty
    int rotate = 0;
    QByteArray content = "0 0 1 rg 10 10 100 100 re f";
    QByteArray extra;  // more keys of the page dictionary
};

inline PageSpec pageOf(const QRectF& mediaBox, const QRectF& cropBox = {}, int rotate = 0) {
    PageSpec p;
    p.mediaBox = mediaBox;
    p.cropBox = cropBox;
    p.rotate = rotate;
    return p;
}

inline QByteArray box(const QRectF& r) {
    return "[" + QByteArray::number(r.left()) + " " + QByteArray::number(r.top()) + " " +
           QByteArray::number(r.right()) + " " + QByteArray::number(r.bottom()) + "]";
}

// Catalog 1, pages 2, then page i as object 3 + 2i with its content 4 + 2i; `tail` objects
// follow the pages.
inline QByteArray pagesPdf(const std::vector<PageSpec>& pages, const std::vector<QByteArray>& tail = {}) {
    std::vector<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PageSpec& p = pages[i];
        const int number = 3 + 2 * int(i);
        kids += QByteArray::number(number) + " 0 R ";
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox " + box(p.mediaBox);
        if (!p.cropBox.isEmpty()) {
            page += " /CropBox " + box(p.cropBox);
        }
        page += " /Rotate " + QByteArray::number(p.rotate) + " /Contents " + QByteArray::number(number + 1) +
                " 0 R " + p.extra + " >>";
        objects.push_back(page);
        objects.push_back(pdftest::stream("", p.content));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qulonglong(pages.size())) + " >>";
    objects.insert(objects.end(), tail.begin(), tail.end());
    return pdftest::buildPdf(objects);
}

} // namespace canvastest

namespace canvastest {

// Content filling one polygon of `vertices` points that wind around the page centre many
// times: MuPDF takes minutes to fill it.
inline QByteArray starPolygon(int vertices) {
    QByteArray content = "1 0 0 rg 306 396 m\n";
    content.reserve(vertices * 16);
    unsigned state = 12345;
    for (int i = 0; i < vertices; ++i) {
        state = state * 1103515245u + 12345u;
        const double r = 50 + 250 * double((state >> 8) & 0xffff) / 65535.0;
        const double a = 6.283185307179586 * 50.0 * i / vertices;
        content += QByteArray::number(306 + r * std::cos(a), 'f', 1) + ' ' +
                   QByteArray::number(396 + r * std::sin(a), 'f', 1) + " l\n";
    }
    return content + "f\n";
}

} // namespace canvastest
