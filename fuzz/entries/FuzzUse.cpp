#include "FuzzUse.h"

#include "annotations/AnnotationSerializer.h"
#include "annotations/MarkupDrawing.h"
#include "markup/MarkupHitTesting.h"
#include "measure/MeasurementFormat.h"
#include "support/CanonicalText.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

namespace kestrin::FuzzUse {

using namespace ostrel;

void useScale(const PageScale& scale) {
    for (const double points : {0.0, -1.0, 72.0, 1191.0, 1e9}) {
        MeasurementFormat::length(scale.worldLength(points), scale);
        MeasurementFormat::area(scale.worldArea(points * points), scale);
    }
    MeasurementFormat::coordinateReadout(Vec2{612.0, -792.0}, scale);
}

namespace {

QDateTime wholeSeconds(const QDateTime& date) {
    return date.addMSecs(-date.time().msec());
}

// The fields in which two markups differ, for the finding's message.
QString differences(const Markup& a, const Markup& b) {
    QStringList fields;
    const auto note = [&](bool same, const char* name) {
        if (!same) {
            fields.append(QLatin1String(name));
        }
    };
    note(a.id == b.id, "id");
    note(a.kind == b.kind, "kind");
    note(a.pageIndex == b.pageIndex, "pageIndex");
    note(canonicallyEqual(a.author, b.author), "author");
    note(a.createdAt == b.createdAt, "createdAt");
    note(a.modifiedAt == b.modifiedAt, "modifiedAt");
    note(canonicallyEqual(a.subject, b.subject), "subject");
    note(canonicallyEqual(a.comments, b.comments), "comments");
    note(a.status == b.status, "status");
    note(a.style == b.style, "style");
    note(a.geometry == b.geometry, "geometry");
    note(a.measurement == b.measurement, "measurement");
    note(a.isLocked == b.isLocked, "isLocked");
    note(canonicallyEqual(a.layerName, b.layerName), "layerName");
    note(a.rotationDegrees == b.rotationDegrees, "rotationDegrees");
    return fields.join(QStringLiteral(", "));
}

} // namespace

void useMarkup(const Markup& loaded, const std::optional<PageScale>& scale, QString& findings) {
    const Markup markup = loaded.remeasured(scale);
    const Rect2 bounds = markup.drawingBounds();
    MarkupHitTesting::hits(markup, bounds.center(), 4.0);
    MarkupHitTesting::hitHandle(markup, Vec2{bounds.x, bounds.y}, 4.0);
    // A thumbnail of a letter page: page points, y up, onto 48 by 62 pixels. A new image for
    // each markup, as the program draws every render into a new image: an image keeps its
    // paint engine, whose buffers keep the size of the largest path it ever drew.
    QImage thumbnail(48, 62, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::white);
    {
        QPainter painter(&thumbnail);
        painter.setTransform(QTransform(48.0 / 612.0, 0, 0, -62.0 / 792.0, 0, 62));
        MarkupDrawing::draw(markup, scale, painter);
    }
    // Saving writes the record; opening the saved file must give the markup back.
    const AnnotationSpec written = AnnotationSerializer::spec(markup, scale);
    if (written.payloadJSON == u"{}") {
        return;
    }
    // Stored dates keep whole seconds; an adopted markup's missing dates are the clock's.
    Markup expected = markup;
    expected.createdAt = wholeSeconds(markup.createdAt);
    expected.modifiedAt = wholeSeconds(markup.modifiedAt);
    const std::optional<Markup> reread = AnnotationSerializer::markup(written, markup.pageIndex);
    if (!reread) {
        findings += QStringLiteral("a saved markup does not read back: %1\n").arg(written.payloadJSON);
    } else if (!(*reread == expected)) {
        findings += QStringLiteral("a saved markup reads back with another %1: %2\n")
                        .arg(differences(*reread, expected), written.payloadJSON);
    }
}

} // namespace kestrin::FuzzUse
