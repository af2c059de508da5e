#pragma once

#include "pdf/detail/PdfCompactWriter.h"
#include "pdf/detail/PdfContext.h"

#include <QByteArray>
#include <QString>

namespace kestrin::pdfdetail {

// Whether a file just written from doc reads back as doc: it opens without repair (with the
// empty password when encrypted), has as many pages, and each page holds the same annotations
// in the same order (subtype, name and contents alike). False with the reason otherwise. A
// save checks its temporary file with this before it replaces the original. The caller holds
// the document mutex.
bool writtenFileMatches(fz_context* ctx, pdf_document* doc, const QByteArray& path, QString* reason);

// The same guarantee for a file the compact writer wrote, without parsing every object: the
// file holds exactly the bytes written (size and checksum), opens without repair, every object
// written at an offset reads as itself, its page tree holds the same pages in the same order,
// and the pages whose annotations changed since the document was opened read back with the
// same annotations; the others are the writer's bytes of objects read from the opened file.
// A document with no record of its changes since opening is compared page by page.
bool writtenFileMatches(fz_context* ctx, pdf_document* doc, const QByteArray& path, const WrittenBytes& bytes,
                        QString* reason);

} // namespace kestrin::pdfdetail
