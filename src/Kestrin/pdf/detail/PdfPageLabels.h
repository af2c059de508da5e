#pragma once

#include "pdf/detail/PdfContext.h"

#include <QString>

#include <optional>

namespace kestrin::pdfdetail {

// Page labels from the catalogue's /PageLabels number tree, which MuPDF 1.21 does not read.
// The caller holds the document mutex.
//
// Files are not trusted: the walk visits each node once (loops end), goes at most kMaxDepth
// levels down and reads at most kMaxNodes nodes. A range whose entry has the wrong types, a
// start below 1 or beyond kMaxStart, or a roman or lettered number beyond kMaxLettered gives
// no label rather than a huge or wrong one.
class PdfPageLabels {
public:
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxNodes = 10000;
    static constexpr qint64 kMaxStart = 0x7fffffff;
    static constexpr qint64 kMaxLettered = 10000;

    // The label of the zero-based page; absent without labels or before the first range.
    static std::optional<QString> label(fz_context* ctx, pdf_document* doc, int pageIndex);
};

} // namespace kestrin::pdfdetail
