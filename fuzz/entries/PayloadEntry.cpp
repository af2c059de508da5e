/*
 * Feeds one input, read as UTF-8 text, to the marker splitting of annotation contents and to the
 * JSON decoders of the markup types. Whatever decodes is passed to checkRoundTrip, and markups and
 * scales are then put to use as well. The steps share one findings string that they append to, so
 * an empty result means that no step recorded a problem.
 */
#include "FuzzEntries.h"
#include "FuzzUse.h"

#include "annotations/ContentsMarkers.h"
#include "annotations/OstrelPayload.h"
#include "tools/Gearbin.h"

namespace kestrin::FuzzEntries {

namespace {

using namespace ostrel;
using namespace FuzzUse;

void decodeAll(const QString& text, QString& findings) {
    if (const std::optional<OstrelPayload> payload = OstrelJSON::decode<OstrelPayload>(text)) {
        checkRoundTrip(*payload, "payload", findings);
        std::optional<PageScale> scale;
        if (payload->scales) {
            for (const PageScaleEntry& entry : *payload->scales) {
                useScale(entry.scale);
                // The last entry's scale wins and is the one the payload's markup is used with;
                // without entries the markup gets none.
                scale = entry.scale;
            }
        }
        if (payload->markup) {
            useMarkup(*payload->markup, scale, findings);
        }
    }
    // The same text is tried as each type in turn, not only until one accepts it.
    if (const std::optional<Markup> markup = OstrelJSON::decode<Markup>(text)) {
        checkRoundTrip(*markup, "markup", findings);
        useMarkup(*markup, std::nullopt, findings);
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
    // The whole text is decoded too, so bare JSON without a marker also reaches the decoders.
    decodeAll(contents, findings);
    return findings;
}

} // namespace kestrin::FuzzEntries
