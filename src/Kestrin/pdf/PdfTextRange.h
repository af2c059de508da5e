#pragma once

#include <QRectF>
#include <QString>

#include <vector>

namespace kestrin {

// A run of a page's text in reading order, as a text selection holds it.
struct PdfTextRange {
    // The characters, lines joined by line feeds.
    QString text;
    // One rectangle per line the run covers, bounding its characters there, in user space.
    std::vector<QRectF> lineRects;

    bool isEmpty() const { return text.isEmpty(); }
};

} // namespace kestrin
