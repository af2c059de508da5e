/*
 * Releases the MuPDF objects behind a document's handles, using the context of whichever thread
 * lets go last, and merges the annotations a render skips.
 */
#include "pdf/detail/PdfDocumentData.h"

#include <algorithm>
#include <iterator>

namespace kestrin::pdfdetail {

PdfDocumentData::~PdfDocumentData() {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return;  // leaks rather than touching MuPDF without a context
    }
    displayLists.clear(ctx);
    pdf_drop_document(ctx, doc);
    pdf_drop_document(ctx, recorder);
    pdf_drop_document(ctx, annotationRecorder);
}

std::vector<int> PdfDocumentData::withOwnAnnotations(std::vector<int> skipped) const {
    if (ownAnnotations.empty()) {
        return skipped;
    }
    std::vector<int> all;
    all.reserve(skipped.size() + ownAnnotations.size());
    // Needs both inputs sorted, and keeps a shared number once: {3, 7} with {5, 7} gives {3, 5,
    // 7}.
    std::set_union(skipped.begin(), skipped.end(), ownAnnotations.begin(), ownAnnotations.end(),
                   std::back_inserter(all));
    return all;
}

PdfObjectRef::~PdfObjectRef() {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return;
    }
    // Unlocked when this body ends, before the data member can release the document and its mutex.
    std::lock_guard lock(data->mutex);
    pdf_drop_obj(ctx, obj);
}

} // namespace kestrin::pdfdetail
