#pragma once

#include "pdf/detail/PdfContext.h"
#include "pdf/detail/PdfDisplayListCache.h"

#include <memory>
#include <mutex>

namespace kestrin::pdfdetail {

// What every handle of one document shares. A MuPDF document, and everything loaded from it,
// is touched by one thread at a time: every use holds `mutex` (recursive, so handles may be
// dropped by code that already holds it).
struct PdfDocumentData {
    std::recursive_mutex mutex;
    pdf_document* doc = nullptr;
    PdfDisplayListCache displayLists;  // guarded by mutex
    // The pages the tree really holds (countPages), counted on first use: the layer never adds
    // or removes pages of an open document. -1 until counted; guarded by mutex.
    int pageCount = -1;
    // Pages recorded into display lists so far; guarded by mutex.
    int recordings = 0;

    explicit PdfDocumentData(pdf_document* d) : doc(d) {}
    ~PdfDocumentData();
    PdfDocumentData(const PdfDocumentData&) = delete;
    PdfDocumentData& operator=(const PdfDocumentData&) = delete;
};

// One kept MuPDF object of a document (a page dictionary or an /Annots entry), dropped under
// the document's mutex. Keeps the document alive.
struct PdfObjectRef {
    std::shared_ptr<PdfDocumentData> data;
    pdf_obj* obj = nullptr;

    PdfObjectRef(std::shared_ptr<PdfDocumentData> d, pdf_obj* kept) : data(std::move(d)), obj(kept) {}
    ~PdfObjectRef();
    PdfObjectRef(const PdfObjectRef&) = delete;
    PdfObjectRef& operator=(const PdfObjectRef&) = delete;
};

} // namespace kestrin::pdfdetail
