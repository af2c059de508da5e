#pragma once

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

} // namespace kestrin::pdfdetail
