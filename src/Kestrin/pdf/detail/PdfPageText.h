#pragma once

#include "pdf/detail/PdfContext.h"

#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>
#include <vector>

namespace kestrin::pdfdetail {

// The text of one page's content (annotations left out) in MuPDF's reading order.
struct PdfPageText {
    // Lines joined by a line feed.
    QString text;
    // Per UTF-16 unit of text: its line (counted from 0), or -1 for a joining line feed.
    std::vector<int> lineOf;
    // Per UTF-16 unit of text: the box of its character in device space.
    std::vector<QRectF> boxes;
    // Device space back to user space.
    QTransform toUser;

    // Extracts the page; the caller holds the document mutex.
    static std::optional<PdfPageText> extract(fz_context* ctx, pdf_document* doc, int pageIndex);

    // The boxes of units [from, to) united per line, in user space.
    std::vector<QRectF> lineRects(qsizetype from, qsizetype to) const;
};

} // namespace kestrin::pdfdetail
