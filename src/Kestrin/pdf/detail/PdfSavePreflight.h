#pragma once

#include "pdf/detail/PdfContext.h"

namespace kestrin::pdfdetail {

// Makes a document safe for MuPDF's writer, which walks objects recursively and trusts them:
// a stream whose /Length leads back to itself would become a dictionary holding itself when
// the writer bakes the length in, and any object holding itself sends its walk round for ever.
// The caller holds the document mutex.
class PdfSavePreflight {
public:
    struct Findings {
        int lengthsMended = 0;  // streams given their real length in place of a broken reference
        int cyclesBroken = 0;   // entries that held their own container, now null
        bool emptyNames = false; // MuPDF's compact output runs the name `/` into what follows
    };

    static Findings prepare(fz_context* ctx, pdf_document* doc);
};

} // namespace kestrin::pdfdetail
