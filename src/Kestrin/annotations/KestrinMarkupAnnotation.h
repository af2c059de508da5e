#pragma once

#include "annotations/AnnotationSpec.h"
#include "markup/Markup.h"
#include "measure/PageScale.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfKeyEdits.h"
#include "pdf/PdfPage.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class QPainter;

namespace kestrin {

// The PDF annotation of one markup on its page: it holds the markup and its page's scale,
// carries the markup's record (standard keys and payload) in the annotation's keys, and draws
// itself with MarkupDrawing. MuPDF never draws it: the page renderer skips its object number.
//
// Created and updated on the main thread; draw() and the copies may be taken on any thread,
// while the main thread replaces the markup.
class KestrinMarkupAnnotation {
public:
    // Adds a new annotation of the kind's subtype to the page and writes the markup's record
    // into it. Null when the page cannot take an annotation.
    static std::shared_ptr<KestrinMarkupAnnotation> create(PdfPage& page, const ostrel::Markup& markup,
                                                           const std::optional<ostrel::PageScale>& scale,
                                                           QString* reason = nullptr);
    // The same with the keys already made by keysOf(), which may run on any thread: the main
    // thread only writes them.
    static std::shared_ptr<KestrinMarkupAnnotation> create(PdfPage& page, const ostrel::Markup& markup,
                                                           const std::optional<ostrel::PageScale>& scale,
                                                           const PdfKeyEdits& keys,
                                                           QString* reason = nullptr);
    // Takes an annotation already on its page (one a save left in the file) as the markup's own,
    // when it holds exactly what create() writes, `keys` being keysOf() the markup, with what a
    // save adds (the appearance, its box in /Rect, the writer's vertices) and nothing else. Null
    // when it does not: it must then be made anew.
    static std::shared_ptr<KestrinMarkupAnnotation> adopt(const PdfAnnotation& annotation, const ostrel::Markup& markup,
                                                          const std::optional<ostrel::PageScale>& scale,
                                                          const PdfKeyEdits& keys);
    // The keys create() writes for the markup, its record being `spec`. Any thread.
    static PdfKeyEdits keysOf(const ostrel::Markup& markup, const ostrel::AnnotationSpec& spec);

    KestrinMarkupAnnotation(const KestrinMarkupAnnotation&) = delete;
    KestrinMarkupAnnotation& operator=(const KestrinMarkupAnnotation&) = delete;

    // In place: bounds, border, border effect, colours, contents with payload and alignment.
    // Subtype, flags, name, author, dates, line and quad points, ink and font keep the values
    // of creation until the annotation is made again. Border, effect, alignment and (once
    // updated) colour keys are left alone when their style values did not change.
    void update(const ostrel::Markup& markup, const std::optional<ostrel::PageScale>& scale);
    void update(const ostrel::Markup& markup, const std::optional<ostrel::PageScale>& scale,
                const ostrel::AnnotationSpec& spec);
    // Writes the markup's whole record into the same annotation, as create() would write it into
    // a new one, and takes its appearance away: the annotation keeps its number and its place on
    // the page. False, nothing written, when its subtype is not the markup kind's.
    bool rewrite(const ostrel::Markup& markup, const std::optional<ostrel::PageScale>& scale,
                 QString* reason = nullptr);

    ostrel::Markup markup() const;
    std::optional<ostrel::PageScale> pageScale() const;

    // Draws one copy of the markup, taken at once, in page coordinates (the painter maps page
    // points, y up, to its device).
    void draw(QPainter& painter) const;

    PdfAnnotation pdfAnnotation() const { return m_annotation; }
    // For the renderer's skip set.
    int objectNumber() const { return m_annotation.objectNumber(); }

private:
    KestrinMarkupAnnotation(PdfAnnotation annotation, const ostrel::Markup& markup,
                            const std::optional<ostrel::PageScale>& scale);
    void setMarkup(const ostrel::Markup& markup, const std::optional<ostrel::PageScale>& scale);

    const PdfAnnotation m_annotation;
    // Guards the markup and the scale: the session replaces them while thumbnails draw.
    mutable std::mutex m_mutex;
    ostrel::Markup m_markup;
    std::optional<ostrel::PageScale> m_pageScale;
    // The colour keys were last written by update() from m_markup's style (creation writes the
    // record's colours); border, effect and alignment always come from the style.
    bool m_coloursFromMarkup = false;
};

} // namespace kestrin
