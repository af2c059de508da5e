#include "FuzzEntries.h"
#include "FuzzUse.h"

#include "annotations/AnnotationSerializer.h"
#include "annotations/AnnotationSpec.h"

#include <FuzzedDataProvider.h>

#include <cmath>
#include <limits>

namespace kestrin::FuzzEntries {

namespace {

using namespace ostrel;

// Builds every field of a record from the bytes. Values a file can hold but a writer
// rarely makes (NaN, infinities, huge numbers, odd point counts, long texts) come up
// often, and so do the names and markers the reader looks for.
class RecordBuilder {
public:
    explicit RecordBuilder(Bytes bytes) : in_(bytes.data(), bytes.size()) {}

    double number() {
        switch (in_.ConsumeIntegralInRange(0, 9)) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return in_.ConsumeBool() ? HUGE_VAL : -HUGE_VAL;
        case 2:
            return in_.PickValueInArray({1e308, -1e308, 1.7976931348623157e308, 5e-324, -0.0, 1e15, 9.3e18});
        case 3:
        case 4:
            return in_.ConsumeFloatingPoint<double>();
        default:
            // Page-sized values, where most real geometry lives.
            return double(in_.ConsumeIntegralInRange(-2000, 2000)) / double(in_.ConsumeIntegralInRange(1, 8));
        }
    }

    QString text(std::initializer_list<const char*> usual) {
        if (usual.size() != 0 && in_.ConsumeBool()) {
            const size_t pick = in_.ConsumeIntegralInRange<size_t>(0, usual.size() - 1);
            return QString::fromUtf8(usual.begin()[pick]);
        }
        // Long texts only when the input is long enough to ask for them.
        const std::string raw = in_.ConsumeRandomLengthString(in_.ConsumeBool() ? 64 : 1 << 20);
        return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    }

    Vec2 point() { return {number(), number()}; }
    Rect2 rect() { return {number(), number(), number(), number()}; }
    RGBA colour() { return {number(), number(), number(), number()}; }

    QList<Vec2> points() {
        // Mostly short lists of any length, odd ones included; now and then a long one
        // that runs past the input and is filled with zeros. Long is a few thousand: enough
        // to make quadratic work show as slow inputs, few enough that each input stays cheap
        // (every point is encoded, decoded, drawn and hit-tested).
        const qsizetype count = in_.ConsumeIntegralInRange(0, 255) == 0 ? in_.ConsumeIntegralInRange(0, 3000)
                                                                        : in_.ConsumeIntegralInRange(0, 12);
        QList<Vec2> list;
        list.reserve(count);
        for (qsizetype i = 0; i < count; ++i) {
            list.append(point());
        }
        return list;
    }

    template <class T, class Make>
    std::optional<T> maybe(Make&& make) {
        if (!in_.ConsumeBool()) {
            return std::nullopt;
        }
        return make();
    }

    AnnotationSpec record() {
        AnnotationSpec spec;
        spec.name = text({"Kestrin.ScaleStore", "OstrelMac.ScaleStore", "6A1C0E52-3B7D-4F0A-9C21-5E8B7D400005",
                          "6a1c0e52-3b7d-4f0a-9c21-5e8b7d400005", "{6A1C0E52-3B7D-4F0A-9C21-5E8B7D400005}"});
        spec.subtype = text({"Ink", "Highlight", "Underline", "StrikeOut", "Squiggly", "Square", "Circle", "Line",
                             "PolyLine", "Polygon", "FreeText", "Text", "Link", "Stamp", "/Square/", "//"});
        spec.rect = rect();
        spec.stroke = maybe<RGBA>([&] { return colour(); });
        spec.fill = maybe<RGBA>([&] { return colour(); });
        spec.opacity = number();
        spec.lineWidth = number();
        spec.contents = text({"12", "-3", "99999999999999999999", "x", "Fix", "12.00 ft\nfirst\r\nsecond", "\n", ""});
        spec.author = text({"", "Ana"});
        spec.subject = text({"Count", "account", "Cumulus", "Kestrin.ScaleStore", "OstrelMac.ScaleStore", ""});
        spec.creationDatePDF = text({"D:20240305102030Z", "D:20240305102030+05'30'", "D:2024", "D:99991231235959-23'59'",
                                     "D:00000000000000Z"});
        spec.modificationDatePDF = text({"D:20240306110000Z", "D:1", ""});
        spec.flags = in_.ConsumeIntegral<int>();
        const int strokes = in_.ConsumeIntegralInRange(0, 4);
        for (int i = 0; i < strokes; ++i) {
            spec.inkList.append(points());
        }
        spec.vertices = points();
        spec.lineStart = maybe<Vec2>([&] { return point(); });
        spec.lineEnd = maybe<Vec2>([&] { return point(); });
        spec.startEnding = text({"None", "OpenArrow", "ClosedArrow", "Circle", "Square", "/OpenArrow"});
        spec.endEnding = text({"None", "OpenArrow", "ClosedArrow", "Diamond", "Butt", "ROpenArrow"});
        spec.quadPoints = points();
        spec.fontName = maybe<QString>([&] { return text({"Helvetica", "Times-Bold", "Courier-Oblique", "Symbol"}); });
        spec.fontSize = maybe<double>([&] { return number(); });
        spec.fontColor = maybe<RGBA>([&] { return colour(); });
        spec.callout = points();
        spec.intent = maybe<QString>([&] {
            return text({"LineDimension", "PolyLineDimension", "PolygonDimension", "PolygonCloud", "FreeTextCallout",
                         "LineArrow"});
        });
        spec.cloudy = in_.ConsumeBool();
        spec.cloudIntensity = number();
        spec.measure = maybe<MeasureDictionary>([&] {
            return MeasureDictionary{text({"1\" = 1'-0\""}), number(), number(), text({"in", "ft", "m"}),
                                     text({"sq in", "SF", "sq m"})};
        });
        // Last, so the rest of a long input can become one long payload text.
        spec.payloadJSON = text({"", "{}", R"({"version":1,"kind":"markup"})", R"({"version":1,"kind":"scaleStore"})",
                                 R"({"kind":"scaleStore","scales":[],"version":1})"});
        return spec;
    }

    int pageIndex() {
        return in_.ConsumeBool() ? in_.ConsumeIntegralInRange(0, 3) : in_.ConsumeIntegral<int>();
    }

private:
    FuzzedDataProvider in_;
};

} // namespace

QString annotationRecord(Bytes bytes) {
    RecordBuilder builder(bytes);
    const int pageIndex = builder.pageIndex();
    const AnnotationSpec spec = builder.record();
    QString findings;

    const std::optional<QMap<int, PageScale>> scales = AnnotationSerializer::scales(spec);
    std::optional<PageScale> scale;
    if (scales) {
        for (const PageScale& each : *scales) {
            FuzzUse::useScale(each);
            scale = each;
        }
    }
    const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    if (const std::optional<Markup> adopted = AnnotationSerializer::bestEffortMarkup(spec, pageIndex, now)) {
        if (adopted->pageIndex != pageIndex) {
            findings += QStringLiteral("an adopted markup is not on the page it was found on\n");
        }
        FuzzUse::useMarkup(*adopted, scale, findings);
    }
    if (const std::optional<Markup> restored = AnnotationSerializer::markup(spec, pageIndex)) {
        if (scales) {
            findings += QStringLiteral("a scale store also reads as a markup\n");
        }
        FuzzUse::useMarkup(*restored, scale, findings);
    }
    return findings;
}

} // namespace kestrin::FuzzEntries
