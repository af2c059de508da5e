#pragma once

#include "pdf/detail/PdfContext.h"

#include <QString>

namespace kestrin::pdfdetail {

// The atomic full save behind PdfDocument::save; the caller holds the document mutex. The
// temporary file replaces the target only once it reads back with the document's pages and
// annotations (writtenFileMatches: for the compact writer's files, through the bytes written
// and what changed since opening); otherwise it is removed and the save fails with the reason.
class PdfFileSaver {
public:
    static bool save(fz_context* ctx, pdf_document* doc, const QString& path, QString* reason);
};

} // namespace kestrin::pdfdetail
