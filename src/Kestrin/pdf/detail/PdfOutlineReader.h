#pragma once

#include "pdf/PdfOutlineItem.h"
#include "pdf/detail/PdfContext.h"

#include <optional>

namespace kestrin::pdfdetail {

// Reads /Root /Outlines into items; the caller holds the document mutex. Cycles in the
// /First and /Next chains end the chain; at most kMaxItems entries and kMaxDepth levels are
// read from a hostile file.
class PdfOutlineReader {
public:
    static constexpr int kMaxItems = 100000;
    static constexpr int kMaxDepth = 64;

    static std::optional<PdfOutlineItem> read(fz_context* ctx, pdf_document* doc);
};

} // namespace kestrin::pdfdetail
