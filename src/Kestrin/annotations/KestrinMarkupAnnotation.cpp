#include "annotations/KestrinMarkupAnnotation.h"

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/MarkupDrawing.h"

#include <QPainter>

#include <bit>
#include <cmath>
#include <cstdint>

namespace kestrin {

using ostrel::Markup;
using ostrel::MarkupStyle;
using ostrel::PageScale;

namespace {

// Equal, or both not numbers (written alike).
bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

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
    std::optional<PdfAnnotation> created = page.createOwnAnnotation(AnnotationBridge::subtype(markup.kind), reason);
    if (!created) {
        return nullptr;
    }
    PdfAnnotation a = *created;
    AnnotationBridge::setBounds(markup.drawingBounds(), a);
    AnnotationBridge::apply(spec, a);
    // The record's border and effect stand for the writer's choices; the style decides here
    // (a highlight's record says width 0, a line with the cloud pattern has a plain record).
    // The record wrote a solid border of its width: the same again is left out.
    const bool plain = markup.style.pattern == ostrel::MarkupStrokePattern::solid ||
                       markup.style.pattern == ostrel::MarkupStrokePattern::cloud;
    if (!plain || std::bit_cast<std::uint64_t>(markup.style.lineWidth) != std::bit_cast<std::uint64_t>(spec.lineWidth)) {
        AnnotationBridge::applyBorder(markup.style.lineWidth, markup.style.pattern, a);
    }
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
    // Only the main thread writes, so the markup last written is read without the lock.
    const Markup was = m_markup;
    const bool coloursKnown = m_coloursFromMarkup;
    setMarkup(m, scale);
    m_coloursFromMarkup = true;
    PdfAnnotation a = m_annotation;
    // Keys already written from the same values are left as they are: a style edit of many
    // markups writes what it changed, not every key again. The bounds are always written, as
    // saving puts the appearance's box in /Rect.
    const MarkupStyle& before = was.style;
    const MarkupStyle& after = m.style;
    // The drawing bounds, not the record's rectangle (text boxes, callouts and counts differ).
    AnnotationBridge::setBounds(m.drawingBounds(), a);
    if (!sameNumber(before.lineWidth, after.lineWidth) || before.pattern != after.pattern) {
        AnnotationBridge::applyBorder(after.lineWidth, after.pattern, a);
    }
    if (was.isCloudy() != m.isCloudy() || !sameNumber(before.cloudIntensity, after.cloudIntensity)) {
        AnnotationBridge::applyBorderEffect(m.isCloudy(), after.cloudIntensity, a);
    }
    if (after.stroke.a > 0 && (!coloursKnown || !(before.stroke == after.stroke))) {
        AnnotationBridge::setColor(after.stroke, a);
    }
    if (!coloursKnown || before.fill != after.fill) {
        AnnotationBridge::setInteriorColor(after.fill, a);
    }
    AnnotationBridge::setContents(spec.contents, spec.payloadJSON, a);
    if (before.textAlignment != after.textAlignment) {
        AnnotationBridge::setAlignment(after.textAlignment, a);
    }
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
