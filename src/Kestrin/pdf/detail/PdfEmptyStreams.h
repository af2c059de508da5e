#pragma once

#include "pdf/detail/PdfContext.h"

#include <QString>

namespace kestrin::pdfdetail {

// MuPDF writes a stream of no bytes into an encrypted file as no data under a /Length that
// counts the cipher's padding, which every reader takes for a corrupt stream. Before such a
// file is written, each empty stream is given the deflated form of nothing: the same empty
// data to every reader, and bytes the cipher can pad. The caller holds the document mutex.
class PdfEmptyStreams {
public:
    // Does nothing to a document that is not encrypted. False, with the reason, when a
    // stream could not be filled.
    static bool fill(fz_context* ctx, pdf_document* doc, QString* reason);
};

} // namespace kestrin::pdfdetail
