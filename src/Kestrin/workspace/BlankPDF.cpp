/*
 * Passes on a newly created blank document only if it has at least one page.
 */
#include "workspace/BlankPDF.h"

namespace kestrin::BlankPDF {

std::optional<PdfDocument> makeLetter() {
    std::optional<PdfDocument> document = PdfDocument::createBlank();
    if (!document || document->pageCount() < 1) {
        return std::nullopt;
    }
    return document;
}

} // namespace kestrin::BlankPDF
