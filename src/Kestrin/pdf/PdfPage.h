#pragma once

#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfTextLayout.h"
#include "pdf/PdfTextRange.h"
#include "pdf/PdfValue.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

namespace pdfdetail {
struct PdfObjectRef;
struct PdfRenderCookieData;
}

// Stops a render in progress from another thread: MuPDF checks it between drawing operations,
// so even a page whose content takes minutes to rasterise ends soon after abort().
class PdfRenderCookie {
public:
    PdfRenderCookie();
    ~PdfRenderCookie();
    PdfRenderCookie(const PdfRenderCookie&) = delete;
    PdfRenderCookie& operator=(const PdfRenderCookie&) = delete;

    // Any thread, any time; a render that sees it answers a null image.
    void abort();
    bool aborted() const;

    // After a render through the cookie: the object numbers of the annotations it drew (see
    // PdfPage::drawnAnnotations).
    std::vector<int> drawnAnnotations() const;
    // Of those, the ones that may show in `pixels` (at the render's scale), sorted: an edit of
    // any other leaves those pixels as they are. All of them when the render cannot tell. With
    // `areas`, the pixels each may change, in the same order (all of them when not known).
    std::vector<int> annotationsReaching(const QRect& pixels, std::vector<QRect>* areas = nullptr) const;

private:
    std::unique_ptr<pdfdetail::PdfRenderCookieData> m_data;
    friend class PdfPage;
};

// One page of a PdfDocument (a handle; copies refer to the same page).
//
// User space is the page's own PDF space: y up, rotation not applied, origin where the file
// puts it. Annotation keys are read and written in it. Device space is what the page looks
// like: points, y down, rotation applied, origin at the top-left corner of the crop box as
// shown; rendering works in device space times a scale.
class PdfPage {
public:
    static constexpr int kStripRows = 512;

    int index() const { return m_index; }
    PdfDocument document() const;

    // In user space, normalised (x, y = minimum corner). A missing or empty media box reads as
    // 0 0 612 792; the crop box is the media box cut by /CropBox, or the media box without one.
    QRectF mediaBox() const;
    QRectF cropBox() const;

    // 0, 90, 180 or 270: /Rotate (inherited) turned to the nearest quarter turn.
    int rotation() const;
    // Sets /Rotate to degrees turned to the nearest quarter turn in 0 ..< 360.
    bool setRotation(int degrees, QString* reason = nullptr);

    // User space to device space (includes /UserUnit).
    QTransform transform() const;
    // The crop box as shown, in device space: width and height swap at 90 and 270.
    QSizeF size() const;

    // A key of the page dictionary (absent when missing or null); the inheritable ones
    // (Resources, MediaBox, CropBox, Rotate) are looked up the page tree.
    std::optional<PdfValue> value(QByteArrayView key) const;

    // The page's annotations in /Annots order, every subtype included (links, popups and
    // widgets too); entries that are not dictionaries are skipped.
    std::vector<PdfAnnotation> annotations() const;
    // The annotations() in order, each with its values(keys), read under one lock and each
    // dictionary looked up once: reading them one by one afterwards locks the document and
    // finds each again for every read. `each` runs as each is read, with the document locked:
    // it may hand the values to other threads, but never wait for one that uses the document.
    using AnnotationReader = std::function<void(PdfAnnotation, std::vector<std::optional<PdfValue>>)>;
    void forEachAnnotation(const std::vector<const char*>& keys, const AnnotationReader& each) const;
    // Appends a new annotation with /Type /Annot, the subtype and /P, and no other key.
    std::optional<PdfAnnotation> createAnnotation(QByteArrayView subtype, QString* reason = nullptr);
    // The same with `keys` written after those, as PdfAnnotation::edit writes them (a key that
    // cannot be written is left out), all under one lock: a whole annotation in one call.
    std::optional<PdfAnnotation> createAnnotation(QByteArrayView subtype, const PdfKeyEdits& keys,
                                                  QString* reason = nullptr);
    // The same for an annotation the application draws itself: renders never draw it, whatever
    // they are asked to skip, so one that starts while such annotations are being made and
    // listed draws what it would have drawn before.
    std::optional<PdfAnnotation> createOwnAnnotation(QByteArrayView subtype, const PdfKeyEdits& keys = {},
                                                     QString* reason = nullptr);
    // Makes annotations of this document the application's own, as if createOwnAnnotation() had
    // made them: renders never draw them from then on. Those of another document are passed over.
    void markOwnAnnotations(const std::vector<PdfAnnotation>& annotations);
    // Appends an annotation that is on no page (one removed earlier); false when it belongs to
    // another document or is on this page already.
    bool addAnnotation(const PdfAnnotation& annotation, QString* reason = nullptr);
    // Takes the annotation off the page, with the popup it owns. False when it is not there.
    bool removeAnnotation(const PdfAnnotation& annotation, QString* reason = nullptr);
    // The same for many at once, in one pass over /Annots; those not on the page are passed over.
    void removeAnnotations(const std::vector<PdfAnnotation>& annotations);

    // The whole page in pixels at scale: device size times scale, rounded outwards.
    QRect pixelBounds(double scale) const;
    // Renders the pixels `pixels` (in the page's pixel space at scale, see pixelBounds) of the
    // page content with every visible annotation except those whose object number is in
    // `skipped`, on white. Format_ARGB32_Premultiplied. A null image when the arguments make no
    // image or MuPDF fails. Safe on any thread; the display list of the page is kept for later
    // renders until the page's rotation or a drawn annotation changes. When the first render of
    // a page of an opened file asks for rows within one strip of kStripRows pixel rows (a page
    // up to 16 strips tall at its scale), the page is recorded in strips instead, and renders
    // of rows within one strip at that scale replay only what shows there, with the same
    // pixels; the whole list follows on a background thread. Rows of tiles that high render
    // fastest.
    QImage render(double scale, const QRect& pixels, const QSet<int>& skipped = {}) const;
    // The same, abortable through `cookie` (while recording the page as well as rasterising).
    // An aborted recording is not kept.
    QImage render(double scale, const QRect& pixels, const QSet<int>& skipped, PdfRenderCookie& cookie) const;

    // The object numbers of the /Annots entries a render with this skip set draws, in order
    // (the key under which the page's display list is kept): a render draws something else
    // exactly when these change. Cheap: no page is loaded.
    std::vector<int> drawnAnnotations(const QSet<int>& skipped) const;

    // The box of everything the page's content paints (annotations not included), in user
    // space: strokes widened generously (by their whole width, times the miter limit for mitred
    // joins), glyphs by their outlines, clipped as drawn. Empty when nothing is painted or MuPDF
    // fails. Sizes an appearance drawn on a page of its own.
    QRectF contentBounds() const;

    // The text lines that meet a rectangle (user space): per line, the box of its characters
    // that meet it, in user space, in reading order. Lines are bounded by the characters' boxes.
    std::vector<QRectF> textLineRects(const QRectF& rect) const;

    // The page's text for many look-ups (PdfTextLayout::between); empty when it has none.
    PdfTextLayout textLayout() const;
    // textLayout().between(from, to), for a single look-up.
    PdfTextRange textBetween(const QPointF& from, const QPointF& to) const;

private:
    std::optional<PdfAnnotation> newAnnotation(QByteArrayView subtype, const PdfKeyEdits& keys, QString* reason,
                                               bool own);
    QImage renderWith(double scale, const QRect& pixels, const QSet<int>& skipped, pdfdetail::PdfRenderCookieData* cookie) const;

    PdfPage(std::shared_ptr<pdfdetail::PdfObjectRef> object, int index)
        : m_object(std::move(object)), m_index(index) {}
    std::shared_ptr<pdfdetail::PdfObjectRef> m_object;
    int m_index = 0;

    friend class PdfDocument;
};

} // namespace kestrin
