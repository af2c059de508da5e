#pragma once

#include "pdf/FileIdentity.h"
#include "pdf/PdfOutlineItem.h"
#include "pdf/PdfTextHit.h"
#include "pdf/PdfValue.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

namespace pdfdetail {
struct PdfDocumentData;
}

class PdfPage;

// A PDF document, read and edited through MuPDF.
//
// A handle: copies share one document, which lives as long as any handle, page, annotation or
// render in progress refers to it. Every operation may be called from any thread; the
// document serialises them with its own mutex (MuPDF documents are single-threaded), and
// renders hold it only while they record a page, not while they rasterise.
//
// Failures never throw: operations answer absent or false, with a reason when asked for one.
class PdfDocument {
public:
    // Opens a PDF file. Absent when the file cannot be read, is not a PDF (no "%PDF-" header in
    // its first kilobyte, or nothing MuPDF can repair), or is encrypted with a password other
    // than the empty one. The document reads from its own copy of the file's bytes, taken now:
    // the file may be changed, truncated or removed while it is open.
    // While it reads, it looks at `stop` when given, and gives up (absent) once that is true.
    static std::optional<PdfDocument> open(const QString& path, QString* reason = nullptr,
                                           const std::atomic<bool>* stop = nullptr);
    // The same for a PDF held in memory (for example one drawn with QPdfWriter).
    static std::optional<PdfDocument> openData(const QByteArray& data, QString* reason = nullptr);
    // The one-page blank document: media box 0 0 612 792, nothing drawn, no annotations.
    static std::optional<PdfDocument> createBlank(QString* reason = nullptr);

    // The file a document from open() was read from, as it was then; absent for the others.
    std::optional<FileIdentity> sourceIdentity() const;

    // Writes the whole document to path, atomically: a full save into a temporary file in the
    // target's folder, flushed to disk, then renamed over the target. The target keeps its
    // permissions (a new file gets 0666 less the umask), an encrypted document keeps its
    // encryption, and a symbolic link is followed, not replaced. Any failure leaves the target
    // untouched, removes the temporary file and answers false. The document may have been
    // opened from path itself: the file it reads from is never written over.
    // Objects no longer referenced (removed annotations) are left out of the file. In an
    // encrypted document, empty streams are first given bytes that decode to nothing, which
    // the cipher can pad (MuPDF would write them as data shorter than their /Length).
    bool save(const QString& path, QString* reason = nullptr) const;

    int pageCount() const;
    // Absent for an index outside 0 ..< pageCount().
    std::optional<PdfPage> page(int index) const;

    // Every page, found in one walk of the page tree: for work that goes through every page of
    // a long document, where page() would walk the tree again for each. Page objects that the
    // walk and page() would find differently (a damaged tree) are looked up one by one.
    std::vector<PdfPage> pages() const;

    // How each page is shown: PdfPage::size() and PdfPage::transform() of every page, read in
    // one pass over the page dictionaries under one lock, without a handle per page (laying out
    // a long document needs them all). A page that cannot be found reads as unrotated US Letter.
    struct PageFrame {
        QSizeF size;
        QTransform transform;
    };
    std::vector<PageFrame> pageFrames() const;

    // Every occurrence of needle in the text of the pages (not in annotations), in page order,
    // compared case-insensitively; lines are joined by a line feed. At most maxHits hits when
    // maxHits > 0. An empty needle finds nothing.
    std::vector<PdfTextHit> search(const QString& needle, int maxHits = 0) const;

    // The page's label from the catalogue's /PageLabels (prefix and number, "iv", "A-3"); absent
    // for a page before the first labelled range, without labels, or where the file's labels
    // are broken. May be empty (a range with neither prefix nor style).
    std::optional<QString> pageLabel(int index) const;

    // The outline (bookmarks) root with its tree of entries; absent when the document has none.
    std::optional<PdfOutlineItem> outlineRoot() const;

    // Raw objects, for appearance streams.
    // Adds a stream object with the dictionary and the bytes (deflated when that makes them
    // smaller); answers a reference to it, for example for an annotation's /AP /N.
    std::optional<PdfValue> addStream(const PdfDictionary& dictionary, const QByteArray& data,
                                      QString* reason = nullptr);
    // The value of an indirect object (a stream's dictionary for a stream).
    std::optional<PdfValue> resolve(const PdfValue& reference) const;
    // The decoded bytes of a stream object.
    std::optional<QByteArray> streamData(const PdfValue& reference, QString* reason = nullptr) const;

    // Expires when the last handle of the document goes: lets a cache kept beside the
    // document (a view's tiles) know when to go without keeping the document alive.
    std::weak_ptr<const void> lifetime() const { return m_data; }

    // How many times the document recorded a page's content for rendering (a test hook: edits
    // of the application's own annotations must never make a page record again). A page
    // recorded in strips and then whole in the background (see PdfPage::render) counts once.
    int pageRecordings() const;
    // Test hook: runs on a rendering thread while it records a page of a document opened from a
    // file or from memory, which records beside the document and leaves it free for every
    // other thread meanwhile. Empty to remove.
    static void setSideRecordingHookForTesting(std::function<void()> hook);
    // Test hook: runs on the rendering thread when a render replays only the strip of the page
    // holding its rows (see PdfPage::render). Empty to remove.
    static void setStripHookForTesting(std::function<void(int strip)> hook);
    // Test hook: runs on the rendering thread after each band of pixel rows an abortable render
    // draws (see PdfPage::render). Empty to remove.
    static void setBandHookForTesting(std::function<void(int top, int bottom)> hook);

    // Same underlying document.
    bool operator==(const PdfDocument& other) const { return m_data == other.m_data; }

    // A reference that does not keep the document alive (a cache that must not outlive its
    // document's owner). Empty when default-made.
    class WeakRef {
    public:
        WeakRef() = default;
        // A handle while the document lives; absent once every handle is gone.
        std::optional<PdfDocument> lock() const;
        // Refers to that very document (false once it is gone).
        bool refersTo(const PdfDocument& document) const;

    private:
        explicit WeakRef(std::weak_ptr<pdfdetail::PdfDocumentData> data) : m_data(std::move(data)) {}
        std::weak_ptr<pdfdetail::PdfDocumentData> m_data;
        friend class PdfDocument;
    };
    WeakRef weakRef() const { return WeakRef(m_data); }

private:
    explicit PdfDocument(std::shared_ptr<pdfdetail::PdfDocumentData> data) : m_data(std::move(data)) {}
    std::shared_ptr<pdfdetail::PdfDocumentData> m_data;

    friend class PdfPage;
    friend class PdfAnnotation;
    friend class PdfGraftMap;
};

} // namespace kestrin
