#include "FuzzEntries.h"
#include "FuzzUse.h"

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfBackgroundWork.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"
#include "pdf/PdfValue.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace kestrin::FuzzEntries {

namespace {

using namespace ostrel;

// Every reader of the value API, on the value and everything inside it. Each object is
// followed once per file: annotations point at their page, pages at their parent and
// every annotation, so following every reference reads the same objects again and again.
// Nested values without references cannot loop, but a real annotation key is never deep.
class ValueReader {
public:
    explicit ValueReader(const PdfDocument& document) : document_(document) {}

    void read(const PdfValue& value, int depth = 0) {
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
                read(item, depth + 1);
            }
        }
        if (const PdfDictionary* dictionary = value.toDictionary()) {
            for (const auto& [key, member] : *dictionary) {
                read(member, depth + 1);
            }
        }
        if (const std::optional<int> number = value.toReference(); number && followed_.insert(*number).second) {
            if (const std::optional<PdfValue> target = document_.resolve(value)) {
                read(*target, depth + 1);
            }
        }
    }

private:
    static constexpr int maxDepth = 8;
    const PdfDocument& document_;
    std::unordered_set<int> followed_;
};

// The size of a small thumbnail: the page's longest side becomes 48 pixels.
double thumbnailScale(const PdfPage& page) {
    const QSizeF size = page.size();
    const double longest = std::max(size.width(), size.height());
    return std::isfinite(longest) && longest > 0 ? 48.0 / longest : 1.0;
}

} // namespace

namespace {

QString readPdf(Bytes bytes) {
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
    ValueReader values(*document);
    std::optional<PdfPage> thumbnailPage;
    bool thumbnailHasAnnotations = false;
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
        const std::vector<PdfAnnotation> annotations = page->annotations();
        for (const PdfAnnotation& annotation : annotations) {
            annotation.subtype();
            for (const QByteArray& key : annotation.keys()) {
                if (const std::optional<PdfValue> value = annotation.value(key)) {
                    values.read(*value);
                }
            }
            records.push_back({index, AnnotationBridge::read(annotation)});
        }
        if (!thumbnailPage || (!thumbnailHasAnnotations && !annotations.empty())) {
            thumbnailPage = page;
            thumbnailHasAnnotations = !annotations.empty();
        }
    }
    // One thumbnail per file, of the first page with annotations: every page would render
    // the same code again, and content streams cost MuPDF far more than us.
    if (thumbnailPage) {
        const double scale = thumbnailScale(*thumbnailPage);
        thumbnailPage->render(scale, thumbnailPage->pixelBounds(scale));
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

} // namespace

QString pdf(Bytes bytes) {
    QString findings = readPdf(bytes);
    // The document is gone; what it left to a background thread ends before the leak check.
    PdfBackgroundWork::waitUntilIdle();
    return findings;
}

} // namespace kestrin::FuzzEntries
