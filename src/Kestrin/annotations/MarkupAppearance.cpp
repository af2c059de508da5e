#include "annotations/MarkupAppearance.h"

#include "annotations/AnnotationSerializer.h"
#include "annotations/MarkupDrawing.h"

#include "pdf/PdfDocument.h"
#include "pdf/HeapHoldsLargeBlocks.h"
#include "pdf/PdfGraftMap.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace kestrin::MarkupAppearance {

namespace {

using ostrel::Markup;
using ostrel::Rect2;

void setReason(QString* reason, const QString& text) {
    if (reason) {
        *reason = text;
    }
}

bool usable(const Rect2& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width >= 0 && r.height >= 0;
}

// What one drawn page becomes.
struct Form {
    QRectF box;         // user space of the annotation's page, whole points
    QByteArray content; // the page's content stream, decoded
    PdfValue resources; // in the drawing's document
};

// The painted box with the drawing bounds, rounded out to whole points and cut to the media
// box: what lies beyond the media box is never shown, and whole points keep /Rect and /BBox
// exactly equal in the file's single-precision reals.
QRectF formBox(const QRectF& painted, const Markup& markup, const QRectF& mediaBox) {
    QRectF box = painted;
    const Rect2 bounds = markup.drawingBounds();
    if (usable(bounds) && !(bounds.width == 0 && bounds.height == 0)) {
        const QRectF drawing(bounds.x, bounds.y, bounds.width, bounds.height);
        box = box.isNull() ? drawing : box.united(drawing);
    }
    box = box.intersected(mediaBox);
    if (box.isEmpty()) {
        return {};
    }
    return QRectF(QPointF(std::floor(box.left()), std::floor(box.top())),
                  QPointF(std::ceil(box.right()), std::ceil(box.bottom())));
}

// Every markup on a page of its own, in its page's user space: the writer's content stream
// starts by flipping y about the page height, so painting at (x, height - y) leaves the
// content in user coordinates. Nothing is clipped to the writer's page.
QByteArray drawAll(std::span<const Target> targets) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(1000, 1000), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Point));
        const double height = writer.pageLayout().fullRectPoints().height();
        QPainter painter;
        if (!painter.begin(&writer)) {
            return {};
        }
        bool first = true;
        for (const Target& target : targets) {
            if (!first) {
                writer.newPage();
            }
            first = false;
            painter.setTransform(QTransform(1, 0, 0, -1, 0, height));
            MarkupDrawing::draw(target.markup, target.scale, painter);
        }
        painter.end();
    }
    return bytes;
}

std::optional<QByteArray> contentOf(const PdfDocument& drawing, const PdfPage& page) {
    const std::optional<PdfValue> contents = page.value("Contents");
    if (!contents) {
        return QByteArray();
    }
    if (const PdfArray* parts = contents->toArray()) {
        QByteArray joined;
        for (const PdfValue& part : *parts) {
            std::optional<QByteArray> data = drawing.streamData(part);
            if (!data) {
                return std::nullopt;
            }
            joined += *data + '\n';
        }
        return joined;
    }
    return drawing.streamData(*contents);
}

PdfValue rectValue(const QRectF& r) {
    return PdfValue::numbers({r.left(), r.top(), r.right(), r.bottom()});
}

// The format requires /Vertices of polygons and polylines, and readers such as poppler drop
// the whole annotation, appearance and all, without them: the writer's vertices, or the box's
// corners when it has none.
std::optional<PdfValue> missingVertices(const PdfAnnotation& annotation, const Markup& markup, const QRectF& box) {
    const QByteArray subtype = annotation.subtype();
    if ((subtype != "Polygon" && subtype != "PolyLine") || annotation.value("Vertices")) {
        return std::nullopt;
    }
    std::vector<double> numbers;
    for (const ostrel::Vec2& p : ostrel::AnnotationSerializer::vertices(markup)) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            numbers.clear();
            break;
        }
        numbers.push_back(p.x);
        numbers.push_back(p.y);
    }
    if (numbers.size() < 4) {
        numbers = {box.left(), box.top(), box.right(), box.top(), box.right(), box.bottom(), box.left(), box.bottom()};
    }
    return PdfValue::numbers(numbers);
}

} // namespace

bool apply(std::span<const Target> targets, QString* reason) {
    if (targets.empty()) {
        return true;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        setReason(reason, QStringLiteral("drawing appearances needs a GUI application for its fonts"));
        return false;
    }
    PdfDocument document = targets.front().page.document();
    for (const Target& target : targets) {
        if (!(target.page.document() == document)) {
            setReason(reason, QStringLiteral("the annotations belong to different documents"));
            return false;
        }
    }

    // Qt's writer takes fresh buffers of about 16 MB for every page it writes.
    const HeapHoldsLargeBlocks held;
    const QByteArray drawn = drawAll(targets);
    std::optional<PdfDocument> drawing = PdfDocument::openData(drawn, reason);
    if (!drawing) {
        return false;
    }
    if (drawing->pageCount() != int(targets.size())) {
        setReason(reason, QStringLiteral("the drawing of the appearances is incomplete"));
        return false;
    }

    // One graft map for the whole drawing: fonts shared by several pages are copied once.
    PdfGraftMap map(document, *drawing);
    // All pages in one walk: looking each up by its number walks the page list from its start.
    const std::vector<PdfPage> drawingPages = drawing->pages();
    if (drawingPages.size() != targets.size()) {
        setReason(reason, QStringLiteral("the drawing of the appearances is incomplete"));
        return false;
    }
    std::vector<PdfValue> forms;
    std::vector<QRectF> boxes;
    forms.reserve(targets.size());
    boxes.reserve(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const PdfPage& page = drawingPages[i];
        const QRectF painted = page.contentBounds();
        const QRectF box = formBox(painted, targets[i].markup, targets[i].page.mediaBox());
        PdfDictionary form{{"Type", PdfValue::name("XObject")},
                           {"Subtype", PdfValue::name("Form")},
                           {"BBox", rectValue(box)}};
        std::optional<PdfValue> stream;
        if (!painted.isEmpty() && !box.isEmpty()) {
            if (const std::optional<PdfValue> resources = page.value("Resources")) {
                std::optional<PdfValue> grafted = map.graft(*resources, reason);
                if (!grafted) {
                    return false;
                }
                form.emplace("Resources", *grafted);
            }
            const std::optional<PdfValue> contents = page.value("Contents");
            if (contents && contents->toReference()) {
                // The writer's one content stream, moved as it was compressed.
                stream = map.copyStream(form, *contents, reason);
            } else {
                const std::optional<QByteArray> data = contentOf(*drawing, page);
                if (!data) {
                    setReason(reason, QStringLiteral("the drawing of an appearance cannot be read"));
                    return false;
                }
                stream = document.addStream(form, *data, reason);
            }
        } else {
            stream = document.addStream(form, QByteArray(), reason);
        }
        if (!stream) {
            return false;
        }
        forms.push_back(*stream);
        boxes.push_back(box);
    }

    for (std::size_t i = 0; i < targets.size(); ++i) {
        PdfAnnotation annotation = targets[i].annotation;
        const QRectF box = boxes[i].isEmpty() ? QRectF(targets[i].page.mediaBox().topLeft(), QSizeF(0, 0)) : boxes[i];
        if (const std::optional<PdfValue> vertices = missingVertices(annotation, targets[i].markup, box)) {
            if (!annotation.setValue("Vertices", *vertices, reason)) {
                return false;
            }
        }
        if (!annotation.setValue("Rect", rectValue(box), reason) ||
            !annotation.setValue("AP", PdfValue::dictionary({{"N", forms[i]}}), reason)) {
            return false;
        }
    }
    return true;
}

bool apply(const Target& target, QString* reason) {
    return apply(std::span<const Target>(&target, 1), reason);
}

} // namespace kestrin::MarkupAppearance
