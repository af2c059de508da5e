#pragma once

#include "pdf/FileIdentity.h"
#include "pdf/detail/PdfContext.h"
#include "pdf/detail/PdfDisplayListCache.h"
#include "pdf/detail/PdfSource.h"

#include <cstdint>
#include <functional>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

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
    // Renders under way, and work that waits for none to be (whole lists of pages recorded in
    // strips: recording one meanwhile would hold up their rows). Guarded by mutex.
    int rendersInFlight = 0;
    std::vector<std::function<void()>> afterRenders;

    // What rendering reads of the document changed since it was opened, so a page may be
    // recorded from `recorder` instead: edits to annotations by object number, and rotations by
    // page, each stamped from `editClock`. Guarded by mutex.
    std::uint64_t editClock = 0;
    std::unordered_map<int, std::uint64_t> annotationEdits;
    std::unordered_map<int, std::uint64_t> rotationEdits;
    void annotationEdited(int number) { annotationEdits[number] = ++editClock; }
    void rotationEdited(int page) { rotationEdits[page] = ++editClock; }

    // Annotations the application draws itself (see PdfPage::createOwnAnnotation), sorted:
    // renders leave them out whatever they are asked to skip. Guarded by mutex.
    std::vector<int> ownAnnotations;
    // `skipped` (sorted) with the own annotations added; the caller holds mutex.
    std::vector<int> withOwnAnnotations(std::vector<int> skipped) const;

    // A second MuPDF document of the same bytes, opened on first use, that records pages
    // whose drawn annotations were never edited: a heavy page then records under
    // `recorderMutex` alone, and everything else the document does goes on meanwhile.
    std::unique_ptr<PdfSource> source;  // set once when opened; none for a new document
    std::optional<FileIdentity> sourceIdentity;  // set once when opened from a file
    std::mutex recorderMutex;
    pdf_document* recorder = nullptr;  // guarded by recorderMutex
    bool recorderFailed = false;       // guarded by recorderMutex
    // A third, opened on first use as well, for the annotations drawn from their own
    // appearances: while one render records a page's content, another records its annotations.
    std::mutex annotationRecorderMutex;
    pdf_document* annotationRecorder = nullptr;  // guarded by annotationRecorderMutex
    bool annotationRecorderFailed = false;       // guarded by annotationRecorderMutex
    // Set when the document itself did not open: the recorder, opening meanwhile, stops reading.
    std::atomic<bool> abandoned{false};

    explicit PdfDocumentData(pdf_document* d) : doc(d) {}
    ~PdfDocumentData();
    PdfDocumentData(const PdfDocumentData&) = delete;
    PdfDocumentData& operator=(const PdfDocumentData&) = delete;
};

// Opens the document's recorder unless it is open or failed before; the caller holds the
// recorder mutex. False without one.
bool openRecorder(fz_context* ctx, PdfDocumentData& data);
// The same for `reader` (the recorder or the annotation recorder) and its `failed` flag; the
// caller holds that one's mutex.
bool openReader(fz_context* ctx, PdfDocumentData& data, pdf_document*& reader, bool& failed);
// Opens the recorder and reads its page tree on a background thread: a document's first render
// would otherwise wait while the recorder opens and, for a late page of a long document, walks
// the tree to find it. Needs only `source`; the document itself may still be opening.
void warmRecorder(const std::shared_ptr<PdfDocumentData>& data);
// Blocks until that background thread has nothing left to do.
void waitForBackgroundWork();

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
