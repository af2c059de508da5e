#include "pdf/detail/PdfDocumentData.h"

namespace kestrin::pdfdetail {

PdfDocumentData::~PdfDocumentData() {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return;  // leaks rather than touching MuPDF without a context
    }
    displayLists.clear(ctx);
    pdf_drop_document(ctx, doc);
    pdf_drop_document(ctx, recorder);
    if (source) {
        source->release(ctx);
    }
}

PdfObjectRef::~PdfObjectRef() {
    fz_context* ctx = threadContext();
    if (!ctx) {
        return;
    }
    std::lock_guard lock(data->mutex);
    pdf_drop_obj(ctx, obj);
}

} // namespace kestrin::pdfdetail
