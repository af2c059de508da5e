#pragma once

#include "pdf/detail/PdfContext.h"

#include <QByteArray>

#include <atomic>

namespace kestrin::pdfdetail {

// The bytes a document was opened from, a copy of its own, readable by any number of MuPDF
// streams at once: MuPDF reads objects lazily, and a file that another program rewrites,
// truncates or removes meanwhile must change neither what the document shows nor what a save
// of it writes. Either a buffer in memory, or a file that has no name (see privateCopyOf), read
// through one descriptor with positioned reads so streams never share an offset. Lets a second
// MuPDF document of the same bytes record pages beside the first. Thread-safe; streams opened
// from it must go before it does.
class PdfSource {
public:
    explicit PdfSource(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    // Takes the descriptor, of a file nobody else can open.
    explicit PdfSource(int fd) : m_fd(fd) {}
    ~PdfSource();
    PdfSource(const PdfSource&) = delete;
    PdfSource& operator=(const PdfSource&) = delete;

    // A new seekable stream from the first byte; throws MuPDF errors to the caller's guard.
    fz_stream* open(fz_context* ctx) const;
    // Makes a read of the stream throw once `stop` is true (a reading given up), or never again
    // with null. For streams of a file; those of a buffer in memory never stop.
    static void stopReadingWhen(fz_stream* stream, const std::atomic<bool>* stop);

private:
    const QByteArray m_bytes;
    const int m_fd = -1;
};

// A descriptor of a file with no name in `folder` (O_TMPFILE) holding the bytes of the file
// open at `fd` from its start: copied by the kernel, which shares the blocks where the file
// system can (a reflink) and otherwise copies without a buffer of ours. -1 when the folder
// takes no such file (or the copy fails; nothing is left behind either way).
// The copy looks at `stop` when given between stretches, and gives up once it is true.
int privateCopyOf(int fd, const QByteArray& folder, const std::atomic<bool>* stop = nullptr);

} // namespace kestrin::pdfdetail
