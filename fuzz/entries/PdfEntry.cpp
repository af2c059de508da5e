#include "FuzzEntries.h"
#include "FuzzUse.h"

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfValue.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrin::FuzzEntries {

namespace {

using namespace ostrel;

// Nested values of a file can refer to each other in a loop; a real annotation key is
// never this deep.
constexpr int maxDepth = 8;

// Every reader of the value API, on the value and everything inside it.
void readValue(const PdfDocument& document, const PdfValue& value, int depth) {
    value.kind();
    value.toBool();
    value.toInteger();
    value.toNumber();
    value.toName();
    value.toBytes();
    value.toText();
    value.toNumbers();
    if (depth >= maxDepth) {
        return;
    }
    if (const PdfArray* array = value.toArray()) {
        for (const PdfValue& item : *array) {
            readValue(document, item, depth + 1);
        }
    }
    if (const PdfDictionary* dictionary = value.toDictionary()) {
        for (const auto& [key, member] : *dictionary) {
            readValue(document, member, depth + 1);
        }
    }
    if (value.toReference()) {
        if (const std::optional<PdfValue> target = document.resolve(value)) {
            readValue(document, *target, depth + 1);
        }
    }
}

// The size of a small thumbnail: the page's longest side becomes 48 pixels.
double thumbnailScale(const PdfPage& page) {
    const QSizeF size = page.size();
    const double longest = std::max(size.width(), size.height());
    return std::isfinite(longest) && longest > 0 ? 48.0 / longest : 1.0;
}

} // namespace

QString pdf(Bytes bytes) {
    QString findings;
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    const std::optional<PdfDocument> document = PdfDocument::openData(data);
    if (!document) {
        return findings;
    }

    // As a document is opened: every annotation of every page read into a record, the
    // scale store first, then the markups with their page's scale.
    struct Found {
        int page;
        AnnotationSpec record;
    };
    std::vector<Found> records;
    const int pageCount = document->pageCount();
    for (int index = 0; index < pageCount; ++index) {
        const std::optional<PdfPage> page = document->page(index);
        if (!page) {
            continue;
        }
        page->mediaBox();
        page->cropBox();
        page->rotation();
        page->transform();
        for (const PdfAnnotation& annotation : page->annotations()) {
            annotation.subtype();
            for (const QByteArray& key : annotation.keys()) {
                if (const std::optional<PdfValue> value = annotation.value(key)) {
                    readValue(*document, *value, 0);
                }
            }
            records.push_back({index, AnnotationBridge::read(annotation)});
        }
        const double scale = thumbnailScale(*page);
        page->render(scale, page->pixelBounds(scale));
    }

    QMap<int, PageScale> scales;
    for (const Found& found : records) {
        if (const std::optional<QMap<int, PageScale>> stored = AnnotationSerializer::scales(found.record)) {
            for (auto it = stored->begin(); it != stored->end(); ++it) {
                FuzzUse::useScale(it.value());
                scales.insert(it.key(), it.value());
            }
        }
    }
    for (const Found& found : records) {
        if (const std::optional<Markup> markup = AnnotationSerializer::markup(found.record, found.page)) {
            const std::optional<PageScale> scale =
                scales.contains(markup->pageIndex) ? std::optional(scales.value(markup->pageIndex)) : std::nullopt;
            FuzzUse::useMarkup(*markup, scale, findings);
        }
    }
    return findings;
}

} // namespace kestrin::FuzzEntries
