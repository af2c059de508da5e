#include "annotations/KestrinMarkupAnnotation.h"

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/MarkupDrawing.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>

namespace kestrin {

using ostrel::Markup;
using ostrel::MarkupStyle;
using ostrel::PageScale;

namespace {

// Equal, or both not numbers (written alike).
bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Whether the layer takes the rectangle's corners as reals (finite, within single precision).
bool writable(const ostrel::Rect2& r) {
    for (double v : {r.x, r.y, r.x + r.width, r.y + r.height}) {
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) {
            return false;
        }
    }
    return true;
}

// Equal as the file holds them: reals are kept in single precision.
bool sameWritten(const PdfValue& a, const PdfValue& b) {
    const auto number = [](const PdfValue& v) {
        return v.kind() == PdfValue::Kind::Integer || v.kind() == PdfValue::Kind::Real;
    };
    if (number(a) && number(b)) {
        return float(*a.toNumber()) == float(*b.toNumber());
    }
    if (a.kind() != b.kind()) {
        return false;
    }
    if (const PdfArray* items = a.toArray()) {
        const PdfArray& others = *b.toArray();
        return items->size() == others.size() &&
               std::equal(items->begin(), items->end(), others.begin(), sameWritten);
    }
    if (const PdfDictionary* members = a.toDictionary()) {
        const PdfDictionary& others = *b.toDictionary();
        return members->size() == others.size() &&
               std::equal(members->begin(), members->end(), others.begin(),
                          [](const auto& x, const auto& y) { return x.first == y.first && sameWritten(x.second, y.second); });
    }
    return a == b;
}

} // namespace

std::shared_ptr<KestrinMarkupAnnotation> KestrinMarkupAnnotation::adopt(const PdfAnnotation& annotation,
                                                                        const Markup& markup,
                                                                        const std::optional<PageScale>& scale,
                                                                        const PdfKeyEdits& keys) {
    std::map<QByteArray, PdfValue> expected;
    for (const PdfKeyEdits::Edit& edit : keys.edits()) {
        if (edit.value) {
            expected[edit.key] = *edit.value;
        } else {
            expected.erase(edit.key);
        }
    }
    // What create() adds, and what a save adds or replaces: /Rect becomes the appearance's box.
    static const std::set<QByteArray> added{"Type", "Subtype", "P", "Rect", "AP", "Vertices"};
    for (const QByteArray& key : added) {
        expected.erase(key);
    }
    for (const QByteArray& key : annotation.keys()) {
        if (!expected.contains(key) && !added.contains(key)) {
            return nullptr;
        }
    }
    std::vector<const char*> asked;
    for (const auto& [key, value] : expected) {
        asked.push_back(key.constData());
    }
    asked.push_back("AP");
    asked.push_back("Subtype");
    std::sort(asked.begin(), asked.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    const std::vector<std::optional<PdfValue>> values = annotation.values(asked);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        const QByteArray key(asked[i]);
        const std::optional<PdfValue>& value = values[i];
        if (key == "AP") {
            const PdfValue* normal = value ? value->member("N") : nullptr;
            if (!normal || !normal->toReference()) {
                return nullptr;
            }
        } else if (key == "Subtype") {
            if (!value || value->toName() != AnnotationBridge::subtype(markup.kind)) {
                return nullptr;
            }
        } else if (!value || !sameWritten(*value, expected.at(key))) {
            return nullptr;
        }
    }
    return std::shared_ptr<KestrinMarkupAnnotation>(new KestrinMarkupAnnotation(annotation, markup, scale));
}

KestrinMarkupAnnotation::KestrinMarkupAnnotation(PdfAnnotation annotation, const Markup& markup,
                                                 const std::optional<PageScale>& scale)
    : m_annotation(std::move(annotation)), m_markup(markup), m_pageScale(scale) {}

std::shared_ptr<KestrinMarkupAnnotation> KestrinMarkupAnnotation::create(PdfPage& page, const Markup& markup,
                                                                         const std::optional<PageScale>& scale,
                                                                         QString* reason) {
    return create(page, markup, scale, keysOf(markup, ostrel::AnnotationSerializer::spec(markup, scale)),
                  reason);
}

std::shared_ptr<KestrinMarkupAnnotation>
KestrinMarkupAnnotation::create(PdfPage& page, const Markup& markup, const std::optional<PageScale>& scale,
                                const PdfKeyEdits& keys, QString* reason) {
    std::optional<PdfAnnotation> created =
        page.createOwnAnnotation(AnnotationBridge::subtype(markup.kind), keys, reason);
    if (!created) {
        return nullptr;
    }
    return std::shared_ptr<KestrinMarkupAnnotation>(new KestrinMarkupAnnotation(*created, markup, scale));
}

PdfKeyEdits KestrinMarkupAnnotation::keysOf(const Markup& markup, const ostrel::AnnotationSpec& spec) {
    PdfKeyEdits keys;
    // The record's rectangle stays in /Rect; the drawing bounds hold the place only when it
    // cannot be written.
    if (!writable(spec.rect)) {
        AnnotationBridge::setBounds(markup.drawingBounds(), keys);
    }
    AnnotationBridge::apply(spec, keys);
    // The record's border and effect stand for the writer's choices; the style decides here
    // (a highlight's record says width 0, a line with the cloud pattern has a plain record).
    // The record wrote a solid border of its width: the same again is left out.
    const bool plain = markup.style.pattern == ostrel::MarkupStrokePattern::solid ||
                       markup.style.pattern == ostrel::MarkupStrokePattern::cloud;
    if (!plain || std::bit_cast<std::uint64_t>(markup.style.lineWidth) != std::bit_cast<std::uint64_t>(spec.lineWidth)) {
        AnnotationBridge::applyBorder(markup.style.lineWidth, markup.style.pattern, keys);
    }
    AnnotationBridge::applyBorderEffect(markup.isCloudy(), markup.style.cloudIntensity, keys);
    AnnotationBridge::setAlignment(markup.style.textAlignment, keys);
    return keys;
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
    PdfKeyEdits keys;
    // Keys already written from the same values are left as they are: a style edit of many
    // markups writes what it changed, not every key again. The bounds are always written, as
    // saving puts the appearance's box in /Rect.
    const MarkupStyle& before = was.style;
    const MarkupStyle& after = m.style;
    // The drawing bounds, not the record's rectangle (text boxes, callouts and counts differ).
    AnnotationBridge::setBounds(m.drawingBounds(), keys);
    if (!sameNumber(before.lineWidth, after.lineWidth) || before.pattern != after.pattern) {
        AnnotationBridge::applyBorder(after.lineWidth, after.pattern, keys);
    }
    if (was.isCloudy() != m.isCloudy() || !sameNumber(before.cloudIntensity, after.cloudIntensity)) {
        AnnotationBridge::applyBorderEffect(m.isCloudy(), after.cloudIntensity, keys);
    }
    if (after.stroke.a > 0 && (!coloursKnown || !(before.stroke == after.stroke))) {
        AnnotationBridge::setColor(after.stroke, keys);
    }
    if (!coloursKnown || before.fill != after.fill) {
        AnnotationBridge::setInteriorColor(after.fill, keys);
    }
    AnnotationBridge::setContents(spec.contents, spec.payloadJSON, keys);
    if (before.textAlignment != after.textAlignment) {
        AnnotationBridge::setAlignment(after.textAlignment, keys);
    }
    PdfAnnotation annotation = m_annotation;
    annotation.edit(keys);
}

bool KestrinMarkupAnnotation::rewrite(const Markup& m, const std::optional<PageScale>& scale, QString* reason) {
    PdfAnnotation annotation = m_annotation;
    if (annotation.subtype() != AnnotationBridge::subtype(m.kind)) {
        if (reason) {
            *reason = QStringLiteral("the annotation is of another subtype");
        }
        return false;
    }
    // Every key that create() writes only for some values goes first, and the appearance with
    // the keys it set: what stays is what a new annotation of the markup would hold.
    PdfKeyEdits keys;
    for (const char* key : {"AP", "Vertices", "C", "IC", "BS", "Border", "BE", "NM", "L", "LE", "QuadPoints",
                            "InkList", "DA", "Q"}) {
        keys.remove(key);
    }
    const PdfKeyEdits record = keysOf(m, ostrel::AnnotationSerializer::spec(m, scale));
    for (const PdfKeyEdits::Edit& edit : record.edits()) {
        if (edit.value) {
            keys.set(edit.key, *edit.value);
        } else {
            keys.remove(edit.key);
        }
    }
    setMarkup(m, scale);
    m_coloursFromMarkup = false;
    return annotation.edit(keys, reason);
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
