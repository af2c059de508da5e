#include "FuzzEntries.h"

#include "annotations/ContentsMarkers.h"
#include "annotations/OstrelJSON.h"
#include "annotations/OstrelPayload.h"
#include "markup/CloudGeometry.h"
#include "markup/Gearbin.h"
#include "markup/Geometry.h"
#include "markup/Markup.h"
#include "markup/MeasurementFormat.h"
#include "markup/PageScale.h"

#include <array>
#include <variant>

namespace kestrin::FuzzEntries {

namespace {

using namespace ostrel;

// A decoded value must survive the writer: its text decodes to an equal value and
// encodes to the same text again. "{}" is the writer's answer to a non-finite number.
template <class T>
void checkRoundTrip(const T& value, const char* what, QString& findings) {
    const QString text = OstrelJSON::encode(value);
    if (text == u"{}") {
        return;
    }
    const std::optional<T> again = OstrelJSON::decode<T>(text);
    if (!again) {
        findings += QStringLiteral("%1 does not decode from its own text %2\n").arg(QLatin1String(what), text);
        return;
    }
    if (!(*again == value)) {
        findings += QStringLiteral("%1 changes on a round trip through %2\n").arg(QLatin1String(what), text);
    }
    const QString second = OstrelJSON::encode(*again);
    if (second != text) {
        findings += QStringLiteral("%1 encodes as %2, then as %3\n").arg(QLatin1String(what), text, second);
    }
}

// What a loaded document does with a scale: shows lengths, areas and coordinates in it.
void useScale(const PageScale& scale) {
    for (const double points : {0.0, -1.0, 72.0, 1191.0, 1e9}) {
        MeasurementFormat::length(scale.worldLength(points), scale);
        MeasurementFormat::area(scale.worldArea(points * points), scale);
    }
    MeasurementFormat::coordinateReadout(Vec2{612.0, -792.0}, scale);
}

// What a loaded document does with a markup's shape: lengths and areas for the
// measurements, and the scalloped outline of anything drawn as a cloud.
void useMarkup(const Markup& markup) {
    const double intensity = markup.style.cloudIntensity;
    const bool inverted = markup.style.cloudInverted;
    const bool cloudy = markup.isCloudy();
    std::visit(
        [&](const auto& shape) {
            using S = std::decay_t<decltype(shape)>;
            if constexpr (requires { shape.points; }) {
                Geometry::polylineLength(shape.points, true);
                Geometry::polygonArea(shape.points);
                Geometry::centroid(shape.points);
                if (cloudy) {
                    CloudGeometry::outline(shape.points, intensity, inverted);
                }
            }
            if constexpr (std::is_same_v<S, MarkupGeometry::Ellipse>) {
                if (cloudy) {
                    CloudGeometry::ellipseOutline(shape.rect, intensity, inverted);
                }
            } else if constexpr (requires { shape.rect; }) {
                if (cloudy) {
                    CloudGeometry::outline(shape.rect, intensity, inverted);
                }
            }
        },
        markup.geometry.shape);
    if (markup.measurement) {
        MeasurementFormat::decimal(markup.measurement->worldValue, 2);
    }
}

void decodeAll(const QString& text, QString& findings) {
    if (const std::optional<OstrelPayload> payload = OstrelJSON::decode<OstrelPayload>(text)) {
        checkRoundTrip(*payload, "payload", findings);
        if (payload->markup) {
            useMarkup(*payload->markup);
        }
        if (payload->scales) {
            for (const PageScaleEntry& entry : *payload->scales) {
                useScale(entry.scale);
            }
        }
    }
    if (const std::optional<Markup> markup = OstrelJSON::decode<Markup>(text)) {
        checkRoundTrip(*markup, "markup", findings);
        useMarkup(*markup);
    }
    if (const std::optional<PageScale> scale = OstrelJSON::decode<PageScale>(text)) {
        checkRoundTrip(*scale, "page scale", findings);
        useScale(*scale);
    }
    if (const std::optional<Gearbin> presets = OstrelJSON::decode<Gearbin>(text)) {
        checkRoundTrip(*presets, "tool presets", findings);
    }
}

} // namespace

QString payload(Bytes bytes) {
    const QString contents = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QString findings;

    // The bridge splits an annotation's contents and writes them back joined; joining
    // cuts the visible text once more, so a legacy marker inside it goes too.
    const ContentsMarkers::Split split = ContentsMarkers::split(contents);
    if (!split.payload.isEmpty()) {
        const ContentsMarkers::Split again =
            ContentsMarkers::split(ContentsMarkers::join(split.visible, split.payload));
        const ContentsMarkers::Split expected{ContentsMarkers::split(split.visible).visible, split.payload};
        if (!(again == expected)) {
            findings += QStringLiteral("contents do not split the same after joining\n");
        }
        decodeAll(split.payload, findings);
    }
    decodeAll(contents, findings);
    return findings;
}

} // namespace kestrin::FuzzEntries
