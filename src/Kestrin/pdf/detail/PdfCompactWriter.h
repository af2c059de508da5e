#pragma once

#include "pdf/detail/PdfContext.h"

#include <QString>

#include <cstdint>

namespace kestrin::pdfdetail {

// Writes a whole document in the compact form of PDF 1.5: the objects reachable from the
// trailer's /Root and /Info keep their numbers, everything else becomes a free entry;
// dictionaries, arrays and the rest with generation 0 go into deflated object streams, and a
// deflated cross-reference stream ends the file. Strings are written literal unless hex is
// shorter; streams keep the encoded bytes MuPDF holds, with their real /Length. What did not
// change since the document was opened is copied from the opened file where it can be: object
// streams whose every object is kept and unchanged, and stream objects whose /Length is in
// place, so a save after one edit of a large set neither packs nor deflates it all again.
//
// MuPDF's own writer (1.21) writes every UTF-16 string in hex and no object streams, which
// made markups cost kilobytes and saves of large sets slow. Encrypted documents are not
// written here (canWrite is false); they keep MuPDF's writer. The caller holds the document
// mutex and has run PdfSavePreflight, so no object holds itself and every /Length ends in a
// number. Walks are iterative: nesting depth in the file cannot exhaust the stack.
// What a write put in the file: its size and the RunningChecksum of all its bytes; together
// they tell a file cut short or written wrong.
struct WrittenBytes {
    int64_t size = 0;
    uint64_t checksum = 0;
};

class PdfCompactWriter {
public:
    static bool canWrite(fz_context* ctx, pdf_document* doc);
    // Writes the document to fd from its current position; false with the reason when the
    // document cannot be read or the file cannot be written. `bytes` gets what was written.
    static bool write(fz_context* ctx, pdf_document* doc, int fd, QString* reason, WrittenBytes* bytes = nullptr);
};

} // namespace kestrin::pdfdetail
