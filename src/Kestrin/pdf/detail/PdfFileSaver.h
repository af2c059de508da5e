#pragma once

#include "pdf/detail/PdfContext.h"

#include <QString>

namespace kestrin::pdfdetail {

// The atomic full save behind PdfDocument::save; the caller holds the document mutex.
class PdfFileSaver {
public:
    static bool save(fz_context* ctx, pdf_document* doc, const QString& path, QString* reason);
};

} // namespace kestrin::pdfdetail
