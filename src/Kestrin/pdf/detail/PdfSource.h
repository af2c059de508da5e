#pragma once

#include "pdf/detail/PdfContext.h"

#include <QByteArray>

namespace kestrin::pdfdetail {

// The bytes a document was opened from, readable by any number of MuPDF streams at once: a
// file through a descriptor of its own (positioned reads, so streams never share an offset;
// a save that renames another file over the path leaves these bytes as they were), or a
// buffer in memory. Lets a second MuPDF document of the same file record pages beside the
// first. Thread-safe; streams opened from it must go before it does.
class PdfSource {
public:
    PdfSource() = default;
    ~PdfSource();
    PdfSource(const PdfSource&) = delete;
    PdfSource& operator=(const PdfSource&) = delete;

    // False when the file cannot be opened.
    bool openFile(const QByteArray& encodedPath);
    // Takes a reference to the buffer.
    void setBuffer(fz_context* ctx, fz_buffer* buffer);
    bool isSet() const { return m_fd >= 0 || m_buffer; }

    // A new seekable stream from the first byte; throws MuPDF errors to the caller's guard.
    fz_stream* open(fz_context* ctx) const;
    // Drops the buffer (with a context; the descriptor closes in the destructor).
    void release(fz_context* ctx);

private:
    int m_fd = -1;
    fz_buffer* m_buffer = nullptr;
};

} // namespace kestrin::pdfdetail
