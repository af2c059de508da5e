#include "annotations/KestrinMarkupAnnotation.h"

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/MarkupDrawing.h"

#include <QPainter>

namespace kestrin {

using ostrel::Markup;
using ostrel::PageScale;

KestrinMarkupAnnotation::KestrinMarkupAnnotation(PdfAnnotation annotation, const Markup& markup,
                                                 const std::optional<PageScale>& scale)
    : m_annotation(std::move(annotation)), m_markup(markup), m_pageScale(scale) {}

std::shared_ptr<KestrinMarkupAnnotation> KestrinMarkupAnnotation::create(PdfPage& page, const Markup& markup,
                                                                         const std::optional<PageScale>& scale,
                                                                         QString* reason) {
    return create(page, markup, scale, ostrel::AnnotationSerializer::spec(markup, scale), reason);
}

std::shared_ptr<KestrinMarkupAnnotation> KestrinMarkupAnnotation::create(PdfPage& page, const Markup& markup,
                                                                         const std::optional<PageScale>& scale,
                                                                         const ostrel::AnnotationSpec& spec,
                                                                         QString* reason) {
    std::optional<PdfAnnotation> created = page.createAnnotation(AnnotationBridge::subtype(markup.kind), reason);
    if (!created) {
        return nullptr;
    }
    PdfAnnotation a = *created;
    AnnotationBridge::setBounds(markup.drawingBounds(), a);
    AnnotationBridge::apply(spec, a);
    // The record's border and effect stand for the writer's choices; the style decides here
    // (a highlight's record says width 0, a line with the cloud pattern has a plain record).
    AnnotationBridge::applyBorder(markup.style.lineWidth, markup.style.pattern, a);
    AnnotationBridge::applyBorderEffect(markup.isCloudy(), markup.style.cloudIntensity, a);
    AnnotationBridge::setAlignment(markup.style.textAlignment, a);
    return std::shared_ptr<KestrinMarkupAnnotation>(new KestrinMarkupAnnotation(a, markup, scale));
}

void KestrinMarkupAnnotation::setMarkup(const Markup& markup, const std::optional<PageScale>& scale) {
    std::lock_guard lock(m_mutex);
    m_markup = markup;
    m_pageScale = scale;
}

void KestrinMarkupAnnotation::update(const Markup& m, const std::optional<PageScale>& scale) {
    update(m, scale, ostrel::AnnotationSerializer::spec(m, scale));
}

void KestrinMarkupAnnotation::update(const Markup& m, const std::optional<PageScale>& scale,
                                     const ostrel::AnnotationSpec& spec) {
    setMarkup(m, scale);
    PdfAnnotation a = m_annotation;
    // The drawing bounds, not the record's rectangle (text boxes, callouts and counts differ).
    AnnotationBridge::setBounds(m.drawingBounds(), a);
    AnnotationBridge::applyBorder(m.style.lineWidth, m.style.pattern, a);
    AnnotationBridge::applyBorderEffect(m.isCloudy(), m.style.cloudIntensity, a);
    if (m.style.stroke.a > 0) {
        AnnotationBridge::setColor(m.style.stroke, a);
    }
    AnnotationBridge::setInteriorColor(m.style.fill, a);
    AnnotationBridge::setContents(spec.contents, spec.payloadJSON, a);
    AnnotationBridge::setBorderWidth(m.style.lineWidth, a);
    AnnotationBridge::setAlignment(m.style.textAlignment, a);
}

Markup KestrinMarkupAnnotation::markup() const {
    std::lock_guard lock(m_mutex);
    return m_markup;
}

std::optional<PageScale> KestrinMarkupAnnotation::pageScale() const {
    std::lock_guard lock(m_mutex);
    return m_pageScale;
}

void KestrinMarkupAnnotation::draw(QPainter& painter) const {
    Markup copy;
    std::optional<PageScale> scale;
    {
        std::lock_guard lock(m_mutex);
        copy = m_markup;
        scale = m_pageScale;
    }
    painter.save();
    MarkupDrawing::draw(copy, scale, painter);
    painter.restore();
}

} // namespace kestrin
