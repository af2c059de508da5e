/*
 * Checks how annotation records are turned back into markups and page scales. One group of tests
 * writes a sample markup with spec and reads it back with markup; another builds a bare record
 * with foreign, edits it and passes it to bestEffortMarkup through adopt. Together they fix the
 * precedence: a readable markup payload decides everything except the page, and without one the
 * standard keys are interpreted, giving no markup where nothing suitable can be built. The time is
 * passed in, so a date that fell back to it can be compared exactly.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/OstrelJSON.h"

#include <functional>

using namespace ostrel;
using samples::sampleMarkup;

namespace {

// Differs from both dates set in foreign, so a result equal to this value proves that the date
// fallback was taken.
const QDateTime now(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
// Differs from the red used when a record has no stroke, so a colour that was read can be told
// from the default.
const RGBA blue{0, 0, 1, 1};

// A record as the bridge reads another program's annotation: no payload, no name.
AnnotationSpec foreign(const QString& subtype) {
    AnnotationSpec s;
    s.subtype = subtype;
    s.rect = {10, 10, 50, 20};
    s.stroke = blue;
    s.opacity = 1;
    s.lineWidth = 1;
    s.creationDatePDF = QStringLiteral("D:20240305091502Z");
    s.modificationDatePDF = QStringLiteral("D:20240306101112Z");
    // In PDF annotation flags 4 is print, 128 is locked and 2 is hidden; the tests below combine
    // these values.
    s.flags = 4;
    s.startEnding = QStringLiteral("None");
    s.endEnding = QStringLiteral("None");
    return s;
}

// Calls the fallback directly instead of going through markup, which would look for a payload
// first.
std::optional<Markup> adopt(const AnnotationSpec& s, int page = 0) {
    return AnnotationSerializer::bestEffortMarkup(s, page, now);
}

// Scales made here differ only in their label, which is enough for the map comparisons below to
// tell which one was kept.
PageScale scale(const QString& label) {
    PageScale s;
    s.pointsPerUnit = 18;
    s.unit = LinearUnit::foot;
    s.label = label;
    return s;
}

} // namespace

// Each kind is read twice, once from the untouched record and once after its standard keys were
// overwritten. Both must equal the source markup, so an outside edit to those keys does not show
// while the payload is intact.
TEST(AnnotationSerializerRead, EveryKindComesBackFromItsPayloadWhateverTheStandardKeysSay) {
    for (const Markup& m : samples::sampleMarkupsOfEveryKind()) {
        SCOPED_TRACE(name(m.kind).toStdString());
        AnnotationSpec s = AnnotationSerializer::spec(m, scale(QStringLiteral("s")));
        EXPECT_EQ(AnnotationSerializer::markup(s, 0), m);
        // Another program moved, recoloured, retitled and relocked it.
        s.rect = {1, 2, 3, 4};
        // The edits reach colour, text, author, flags, subtype, date and points, so a standard key
        // that leaked into the result would make the second comparison fail.
        s.stroke = blue;
        s.contents = QStringLiteral("changed");
        s.author = QStringLiteral("Other");
        s.flags = 128;
        s.subtype = QStringLiteral("Square");
        s.creationDatePDF = QStringLiteral("D:19990101000000Z");
        s.vertices.clear();
        EXPECT_EQ(AnnotationSerializer::markup(s, 0), m);
    }
}

TEST(AnnotationSerializerRead, PayloadMarkupTakesThePageItWasFoundOn) {
    // Pages moved in another program: the stored index would put it on the wrong page.
    Markup m = sampleMarkup(MarkupKind::rectangle, 3);
    // The payload holds page 3 while the record is read as found on page 0, and the page passed in
    // wins.
    std::optional<Markup> read = AnnotationSerializer::markup(AnnotationSerializer::spec(m, std::nullopt), 0);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->pageIndex, 0);
    // Restores the one field that is meant to differ, so the comparison covers all the others.
    read->pageIndex = 3;
    EXPECT_EQ(*read, m);

    // A stored index that is no valid page does not make the payload unreadable; it is replaced
    // like any other.
    m.pageIndex = -1;
    EXPECT_EQ(AnnotationSerializer::markup(AnnotationSerializer::spec(m, std::nullopt), 2)->pageIndex, 2);
}

TEST(AnnotationSerializerRead, PayloadsWithoutMarkupFallBackToTheStandardKeys) {
    AnnotationSpec s = foreign(QStringLiteral("Square"));
    s.contents = QStringLiteral("Fix");
    // The payloads go from empty through non-JSON, a missing version and a missing markup to a
    // markup with an unusable id. None may lose the annotation: each must give the rectangle that
    // the Square subtype and rect describe.
    for (const char* payload : {"", "{}", "not json", R"({"kind":"markup"})", R"({"version":1,"kind":"markup"})",
                                R"({"version":1,"kind":"markup","markup":{"id":"x"}})"}) {
        s.payloadJSON = QString::fromUtf8(payload);
        const std::optional<Markup> m = AnnotationSerializer::markup(s, 4);
        ASSERT_TRUE(m.has_value()) << payload;
        EXPECT_EQ(m->kind, MarkupKind::rectangle) << payload;
        EXPECT_EQ(m->pageIndex, 4);
        EXPECT_EQ(m->comments, QStringLiteral("Fix"));
    }
    // A scale store is never a markup, whatever the record's subtype.
    s.payloadJSON = QStringLiteral(R"({"version":1,"kind":"scaleStore","scales":[]})");
    // The record is still a Square that would be adopted without its payload, so the scale store
    // kind has to stop the fallback as well.
    EXPECT_FALSE(AnnotationSerializer::markup(s, 0).has_value());
    // Even a complete markup inside the payload is ignored, because the payload's kind is
    // decisive.
    s.payloadJSON = R"({"version":1,"kind":"scaleStore","markup":)" +
                    OstrelJSON::encode(sampleMarkup(MarkupKind::line)) + "}";
    EXPECT_FALSE(AnnotationSerializer::markup(s, 0).has_value());
}

// The first half adopts a record with few optional keys and lists the defaults; the second fills
// in or removes keys to show which ones replace them.
TEST(AnnotationSerializerRead, AdoptsAForeignSquareWithDefaults) {
    AnnotationSpec s = foreign(QStringLiteral("Square"));
    s.contents = QStringLiteral("Fix");
    const std::optional<Markup> m = adopt(s, 2);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->kind, MarkupKind::rectangle);
    EXPECT_EQ(m->geometry, MarkupGeometry(MarkupGeometry::Rectangle{{10, 10, 50, 20}}));
    EXPECT_EQ(m->pageIndex, 2);
    EXPECT_EQ(m->author, QStringLiteral("Unknown"));
    EXPECT_EQ(m->subject, QStringLiteral("Rectangle"));
    EXPECT_EQ(m->comments, QStringLiteral("Fix"));
    EXPECT_EQ(m->status, MarkupStatus::none);
    EXPECT_EQ(m->style.stroke, blue);
    EXPECT_FALSE(m->style.fill.has_value());
    EXPECT_EQ(m->style.lineWidth, 1.0);
    EXPECT_EQ(m->style.opacity, 1.0);
    EXPECT_EQ(m->style.fontName, QStringLiteral("Helvetica"));
    EXPECT_EQ(m->style.fontSize, 14.0);
    EXPECT_EQ(m->style.fontColor, RGBA::red);
    EXPECT_EQ(m->style.pattern, MarkupStrokePattern::solid);
    EXPECT_EQ(m->style.cloudIntensity, 2.0);
    // The PDF date D:20240305091502Z reads as 5 March 2024, 09:15:02 UTC.
    EXPECT_EQ(m->createdAt, QDateTime(QDate(2024, 3, 5), QTime(9, 15, 2), Qt::UTC));
    EXPECT_EQ(m->modifiedAt, QDateTime(QDate(2024, 3, 6), QTime(10, 11, 12), Qt::UTC));
    EXPECT_FALSE(m->measurement.has_value());
    EXPECT_FALSE(m->isLocked);
    EXPECT_EQ(m->layerName, QString());
    EXPECT_EQ(m->rotationDegrees, 0.0);
    EXPECT_FALSE(m->id.isNull());
    EXPECT_NE(adopt(s)->id, m->id); // a fresh id each time without a UUID name

    // A name that is a UUID without braces becomes the markup's id, so such a record keeps its
    // identity across reads.
    s.name = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    s.author = QStringLiteral("Bo");
    s.subject = QStringLiteral("Site note");
    // A missing stroke becomes red even though a fill is present; the fill is kept and not used in
    // its place.
    s.stroke = std::nullopt;
    s.fill = blue;
    // Gives 132. The locked bit is picked out of the combined flags, so the print bit beside it
    // does not matter.
    s.flags = 4 | 128;
    // An unreadable date and an empty one end the same way, as the time passed to adopt.
    s.creationDatePDF = QStringLiteral("garbage");
    s.modificationDatePDF = QString();
    const std::optional<Markup> named = adopt(s);
    EXPECT_EQ(named->id, QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")));
    EXPECT_EQ(named->author, QStringLiteral("Bo"));
    EXPECT_EQ(named->subject, QStringLiteral("Site note"));
    EXPECT_EQ(named->style.stroke, RGBA::red);
    EXPECT_EQ(named->style.fill, blue);
    EXPECT_TRUE(named->isLocked);
    EXPECT_EQ(named->createdAt, now);
    EXPECT_EQ(named->modifiedAt, now);
}

// PDF dates roll over without limit ("D:00000000" is before year 1, month 99 of 9999 after
// 9999); such a date could not be stored in the payload, and the saved markup would no
// longer read back, so it counts as missing.
TEST(AnnotationSerializerRead, DatesOutsideTheStorableYearsCountAsMissing) {
    AnnotationSpec s = foreign(QStringLiteral("Square"));
    s.contents = QStringLiteral("kept");
    // Month 0 and day 0 roll back to before year 1.
    s.creationDatePDF = QStringLiteral("D:00000000000000Z");
    s.modificationDatePDF = QStringLiteral("D:99999901000000Z");
    const std::optional<Markup> m = adopt(s);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->createdAt, now);
    EXPECT_EQ(m->modifiedAt, now);

    // The first second of year 1 and the last second of year 9999 are still accepted, so both
    // limits are inclusive.
    s.creationDatePDF = QStringLiteral("D:00010101000000Z");
    s.modificationDatePDF = QStringLiteral("D:99991231235959Z");
    const std::optional<Markup> edges = adopt(s);
    EXPECT_EQ(edges->createdAt, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(edges->modifiedAt, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));

    // Both markups must survive a full write and read. They were adopted on page 0 and are read
    // back on page 0, so whole values can be compared.
    for (const Markup& adopted : {*m, *edges}) {
        EXPECT_EQ(AnnotationSerializer::markup(AnnotationSerializer::spec(adopted, std::nullopt), 0), adopted);
    }
}

// Each row starts from a fresh foreign record with its subtype set, applies one edit and names the
// kind and geometry to expect. Rows without a kind must give nothing. To support another subtype
// or intent, add a row both for the form that is adopted and for the incomplete form that is
// refused.
TEST(AnnotationSerializerRead, BestEffortAdoptionTable) {
    using Edit = std::function<void(AnnotationSpec&)>;
    struct Case {
        // Goes into the trace, so a failing row is reported by name.
        const char* what;
        // Slashes around the subtype are ignored but its case matters: "/Square/" is adopted and
        // "square" is not.
        const char* subtype;
        Edit edit;
        std::optional<MarkupKind> kind; // absent: nothing is adopted
        // Must be set whenever kind is, because the loop checks only the kind before it
        // dereferences both.
        std::optional<MarkupGeometry> geometry;
    };
    // Rows without changes still need something callable, since calling an empty std::function
    // throws.
    const Edit none = [](AnnotationSpec&) {};
    // A box of 10 by 5 with its corners in order. Rows capture it by reference, so it has to be
    // declared before the table and outlive it.
    const QList<Vec2> rectangular{{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    // Quad points are taken in fours and a remainder is dropped: (10, 25), (40, 25), (10, 20),
    // (40, 20) give the box (10, 20, 30, 5). A count sits at the centre of its rect, (35, 20). A
    // dimension intent outranks arrow endings. A cloud corner that is 0.003 off still gives a box,
    // one that is 2 off keeps the path. The cumulus text box starts at an anchor plus (40, 20):
    // callout point (50, 60) gives (90, 80), and without a callout the outline centre (5, 2.5)
    // gives (45, 22.5).
    const Case cases[] = {
        {"ink stroke", "Ink", [](AnnotationSpec& s) { s.inkList = {{{1, 1}, {2, 3}, {4, 4}}}; }, MarkupKind::pen,
         MarkupGeometry::Stroke{{{1, 1}, {2, 3}, {4, 4}}}},
        // Adopting would keep one stroke and drop the others at the next save.
        {"ink of two strokes", "Ink", [](AnnotationSpec& s) { s.inkList = {{{1, 1}, {2, 3}}, {{5, 5}, {6, 6}}}; },
         std::nullopt, std::nullopt},
        {"ink of one point", "Ink", [](AnnotationSpec& s) { s.inkList = {{{1, 1}}}; }, std::nullopt, std::nullopt},
        {"ink without strokes", "Ink", none, std::nullopt, std::nullopt},
        {"highlight", "Highlight", [](AnnotationSpec& s) { s.quadPoints = {{10, 25}, {40, 25}, {10, 20}, {40, 20}, {0, 0}}; },
         MarkupKind::highlight, MarkupGeometry::Quads{{{10, 20, 30, 5}}}},
        {"underline", "Underline", [](AnnotationSpec& s) { s.quadPoints = {{0, 2}, {4, 2}, {0, 0}, {4, 0}, {5, 7}, {9, 7}, {5, 6}, {9, 6}}; },
         MarkupKind::highlight, MarkupGeometry::Quads{{{0, 0, 4, 2}, {5, 6, 4, 1}}}},
        {"strike-out", "StrikeOut", [](AnnotationSpec& s) { s.quadPoints = {{0, 2}, {4, 2}, {0, 0}, {4, 0}}; },
         MarkupKind::highlight, MarkupGeometry::Quads{{{0, 0, 4, 2}}}},
        {"squiggly", "Squiggly", [](AnnotationSpec& s) { s.quadPoints = {{0, 2}, {4, 2}, {0, 0}, {4, 0}}; },
         MarkupKind::highlight, MarkupGeometry::Quads{{{0, 0, 4, 2}}}},
        {"highlight under four points", "Highlight", [](AnnotationSpec& s) { s.quadPoints = {{0, 2}, {4, 2}, {0, 0}}; },
         std::nullopt, std::nullopt},
        {"slashed square", "/Square/", none, MarkupKind::rectangle, MarkupGeometry::Rectangle{{10, 10, 50, 20}}},
        {"circle", "Circle", none, MarkupKind::ellipse, MarkupGeometry::Ellipse{{10, 10, 50, 20}}},
        {"count", "Circle", [](AnnotationSpec& s) { s.subject = QStringLiteral("Count"); s.contents = QStringLiteral("12"); },
         MarkupKind::count, MarkupGeometry::Count{{35, 20}, 12}},
        {"count in account", "Circle", [](AnnotationSpec& s) { s.subject = QStringLiteral("ACCOUNT"); s.contents = QStringLiteral("x"); },
         MarkupKind::count, MarkupGeometry::Count{{35, 20}, 1}},
        {"count signed", "Circle", [](AnnotationSpec& s) { s.subject = QStringLiteral("count"); s.contents = QStringLiteral("-4"); },
         MarkupKind::count, MarkupGeometry::Count{{35, 20}, -4}},
        // Too large for any 64-bit number, and too large for the marker's index: both read as 1.
        {"count overflow", "Circle", [](AnnotationSpec& s) { s.subject = QStringLiteral("count"); s.contents = QStringLiteral("99999999999999999999"); },
         MarkupKind::count, MarkupGeometry::Count{{35, 20}, 1}},
        // 2^64 + 5: a parse that wraps would read 5.
        {"count wrapping", "Circle", [](AnnotationSpec& s) { s.subject = QStringLiteral("count"); s.contents = QStringLiteral("18446744073709551621"); },
         MarkupKind::count, MarkupGeometry::Count{{35, 20}, 1}},
        {"count beyond index", "Circle", [](AnnotationSpec& s) { s.subject = QStringLiteral("count"); s.contents = QStringLiteral("2147483648"); },
         MarkupKind::count, MarkupGeometry::Count{{35, 20}, 1}},
        {"count with blank", "Circle", [](AnnotationSpec& s) { s.subject = QStringLiteral("count"); s.contents = QStringLiteral(" 5"); },
         MarkupKind::count, MarkupGeometry::Count{{35, 20}, 1}},
        {"line", "Line", [](AnnotationSpec& s) { s.lineStart = Vec2{0, 0}; s.lineEnd = Vec2{10, 0}; },
         MarkupKind::line, MarkupGeometry::Line{{0, 0}, {10, 0}}},
        {"arrow", "Line", [](AnnotationSpec& s) { s.lineStart = Vec2{0, 0}; s.lineEnd = Vec2{10, 0}; s.endEnding = QStringLiteral("OpenArrow"); },
         MarkupKind::arrow, MarkupGeometry::Line{{0, 0}, {10, 0}}},
        {"arrow at start", "Line", [](AnnotationSpec& s) { s.lineStart = Vec2{0, 0}; s.lineEnd = Vec2{10, 0}; s.startEnding = QStringLiteral("ClosedArrow"); },
         MarkupKind::arrow, MarkupGeometry::Line{{0, 0}, {10, 0}}},
        {"line with other ending", "Line", [](AnnotationSpec& s) { s.lineStart = Vec2{0, 0}; s.lineEnd = Vec2{10, 0}; s.endEnding = QStringLiteral("Circle"); },
         MarkupKind::line, MarkupGeometry::Line{{0, 0}, {10, 0}}},
        {"dimension", "Line", [](AnnotationSpec& s) { s.lineStart = Vec2{0, 0}; s.lineEnd = Vec2{10, 0}; s.intent = QStringLiteral("LineDimension"); s.endEnding = QStringLiteral("ClosedArrow"); },
         MarkupKind::length, MarkupGeometry::Line{{0, 0}, {10, 0}}},
        {"line without end", "Line", [](AnnotationSpec& s) { s.lineStart = Vec2{0, 0}; }, std::nullopt, std::nullopt},
        {"polyline", "PolyLine", [](AnnotationSpec& s) { s.vertices = {{0, 0}, {5, 5}}; },
         MarkupKind::polyline, MarkupGeometry::Path{{{0, 0}, {5, 5}}, false}},
        {"polylength", "PolyLine", [](AnnotationSpec& s) { s.vertices = {{0, 0}, {5, 5}}; s.intent = QStringLiteral("PolyLineDimension"); },
         MarkupKind::polylength, MarkupGeometry::Path{{{0, 0}, {5, 5}}, false}},
        {"polyline of one vertex", "PolyLine", [](AnnotationSpec& s) { s.vertices = {{0, 0}}; }, std::nullopt, std::nullopt},
        {"polygon", "Polygon", [&](AnnotationSpec& s) { s.vertices = rectangular; },
         MarkupKind::polygon, MarkupGeometry::Path{rectangular, true}},
        {"area", "Polygon", [&](AnnotationSpec& s) { s.vertices = rectangular; s.intent = QStringLiteral("PolygonDimension"); },
         MarkupKind::area, MarkupGeometry::Path{rectangular, true}},
        {"polygon of two vertices", "Polygon", [](AnnotationSpec& s) { s.vertices = {{0, 0}, {1, 1}}; s.cloudy = true; },
         std::nullopt, std::nullopt},
        {"rectangular cloud", "Polygon", [&](AnnotationSpec& s) { s.vertices = rectangular; s.cloudy = true; },
         MarkupKind::cloud, MarkupGeometry::Cloud{{0, 0, 10, 5}}},
        {"nearly rectangular cloud", "Polygon", [](AnnotationSpec& s) { s.vertices = {{0, 0}, {10, 0}, {10.003, 5}, {0, 5}}; s.cloudy = true; },
         MarkupKind::cloud, MarkupGeometry::Cloud{{0, 0, 10.003, 5}}},
        {"cloud by intent", "Polygon", [](AnnotationSpec& s) { s.vertices = {{0, 0}, {10, 0}, {10, 5}, {0, 5}, {-2, 2}}; s.intent = QStringLiteral("PolygonCloud"); },
         MarkupKind::cloud, MarkupGeometry::Path{{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {-2, 2}}, true}},
        {"cloud of a skewed quadrilateral", "Polygon", [](AnnotationSpec& s) { s.vertices = {{0, 0}, {10, 0}, {12, 5}, {0, 5}}; s.cloudy = true; },
         MarkupKind::cloud, MarkupGeometry::Path{{{0, 0}, {10, 0}, {12, 5}, {0, 5}}, true}},
        {"cumulus", "Polygon", [&](AnnotationSpec& s) { s.vertices = rectangular; s.intent = QStringLiteral("PolygonCloud"); s.callout = {{50, 60}, {70, 80}}; },
         MarkupKind::cumulus, MarkupGeometry::Cumulus{rectangular, {90, 80, 120, 48}, QStringLiteral("Cumulus")}},
        {"cumulus by subject", "Polygon", [&](AnnotationSpec& s) { s.vertices = rectangular; s.cloudy = true; s.subject = QStringLiteral("My Cumulus"); s.contents = QStringLiteral("Rev"); },
         MarkupKind::cumulus, MarkupGeometry::Cumulus{rectangular, {45, 22.5, 120, 48}, QStringLiteral("Rev")}},
        {"callout by line", "FreeText", [](AnnotationSpec& s) { s.callout = {{1, 2}, {3, 4}}; s.contents = QStringLiteral("Look"); },
         MarkupKind::callout, MarkupGeometry::Text{{10, 10, 50, 20}, QStringLiteral("Look"), Vec2{1, 2}}},
        {"callout by intent", "FreeText", [](AnnotationSpec& s) { s.intent = QStringLiteral("FreeTextCallout"); },
         MarkupKind::callout, MarkupGeometry::Text{{10, 10, 50, 20}, QStringLiteral("Callout"), Vec2{35, 20}}},
        {"free text with one callout point", "FreeText", [](AnnotationSpec& s) { s.callout = {{1, 2}}; },
         MarkupKind::textBox, MarkupGeometry::Text{{10, 10, 50, 20}, QStringLiteral("Text"), std::nullopt}},
        {"text box", "FreeText", [](AnnotationSpec& s) { s.contents = QStringLiteral("Hello"); },
         MarkupKind::textBox, MarkupGeometry::Text{{10, 10, 50, 20}, QStringLiteral("Hello"), std::nullopt}},
        {"visible note", "Text", none, std::nullopt, std::nullopt},
        {"hidden note", "Text", [](AnnotationSpec& s) { s.flags = 2; }, std::nullopt, std::nullopt},
        {"link", "Link", none, std::nullopt, std::nullopt},
        {"stamp", "Stamp", none, std::nullopt, std::nullopt},
        {"widget", "Widget", none, std::nullopt, std::nullopt},
        {"popup", "Popup", none, std::nullopt, std::nullopt},
        {"lower-case subtype", "square", none, std::nullopt, std::nullopt},
        {"legacy scale store", "Square", [](AnnotationSpec& s) { s.name = QStringLiteral("OstrelMac.ScaleStore"); }, std::nullopt, std::nullopt},
        {"scale store by subject", "Circle", [](AnnotationSpec& s) { s.subject = QStringLiteral("Kestrin.ScaleStore"); }, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnnotationSpec s = foreign(QString::fromLatin1(c.subtype));
        // Runs after the defaults are set, so a row states only what differs from them.
        c.edit(s);
        const std::optional<Markup> m = adopt(s);
        // Presence is compared first and a mismatch ends the test, so the dereferences below are
        // reached only when both sides hold a value.
        ASSERT_EQ(m.has_value(), c.kind.has_value());
        if (m) {
            EXPECT_EQ(m->kind, *c.kind);
            EXPECT_EQ(m->geometry, *c.geometry);
            // The record's own subject is kept as written, even where it also decided the kind, as
            // with "ACCOUNT"; only an empty one takes the kind's default.
            EXPECT_EQ(m->subject, s.subject.isEmpty() ? defaultSubject(*c.kind) : s.subject);
        }
    }
}

TEST(AnnotationSerializerRead, CloudsAndCountsTakeTheirStyle) {
    AnnotationSpec square = foreign(QStringLiteral("Square"));
    square.cloudy = true;
    // An intensity of 0 on a cloudy border counts as unset and reads as 2, while 1.5 is kept.
    square.cloudIntensity = 0;
    EXPECT_EQ(adopt(square)->style.pattern, MarkupStrokePattern::cloud);
    EXPECT_EQ(adopt(square)->style.cloudIntensity, 2.0);
    square.cloudIntensity = 1.5;
    EXPECT_EQ(adopt(square)->style.cloudIntensity, 1.5);

    AnnotationSpec polygon = foreign(QStringLiteral("Polygon"));
    polygon.vertices = {{0, 0}, {10, 0}, {5, 5}};
    // The cloudy flag stays off here, so the intent alone has to select the cloud pattern.
    polygon.intent = QStringLiteral("PolygonCloud");
    EXPECT_EQ(adopt(polygon)->style.pattern, MarkupStrokePattern::cloud);

    AnnotationSpec count = foreign(QStringLiteral("Circle"));
    count.subject = QStringLiteral("Count");
    count.contents = QStringLiteral("3");
    count.endEnding = QStringLiteral("OpenArrow");
    const std::optional<Markup> m = adopt(count);
    // A count starts from its standard style and takes over the record's line ending.
    MarkupStyle expected = MarkupStyle::standard(MarkupKind::count);
    expected.lineEnd = MarkupLineEnding::openArrow;
    EXPECT_EQ(m->style, expected);
    // The contents "3" are the count's index. They come back as its measurement display and must
    // not be repeated as a comment.
    EXPECT_EQ(m->comments, QString());
    EXPECT_EQ(m->measurement->display, QStringLiteral("3"));

    AnnotationSpec freeText = foreign(QStringLiteral("FreeText"));
    freeText.fontName = QStringLiteral("Courier");
    freeText.fontSize = 9;
    freeText.fontColor = blue;
    // The ending is recognised with a leading slash, the way PDF writes names.
    freeText.startEnding = QStringLiteral("/ClosedArrow");
    const std::optional<Markup> text = adopt(freeText);
    EXPECT_EQ(text->style.fontName, QStringLiteral("Courier"));
    EXPECT_EQ(text->style.fontSize, 9.0);
    EXPECT_EQ(text->style.fontColor, blue);
    EXPECT_EQ(text->style.lineStart, MarkupLineEnding::closedArrow);
}

TEST(AnnotationSerializerRead, MeasuringKindsDropTheMeasurementLineAndAreRemeasured) {
    AnnotationSpec s = foreign(QStringLiteral("Line"));
    s.lineStart = Vec2{0, 0};
    // A 3-4-5 triangle scaled by ten, so the length is exactly 50. Adoption is given no page
    // scale, which is why the display below is in points.
    s.lineEnd = Vec2{30, 40};
    s.intent = QStringLiteral("LineDimension");
    struct Case {
        const char* contents;
        const char* comments;
    };
    // Everything up to the first line feed is taken as the old measurement and dropped; later
    // blank lines stay. A carriage return with line feed does not end that line, so "kept
    // together" goes with it and the comments are empty. Contents that begin with a line feed have
    // an empty measurement line and keep the whole comment.
    for (const Case& c : {Case{"12'-6\"\nfirst\n\nthird", "first\n\nthird"}, Case{"12'-6\"", ""},
                          Case{"\nonly comment", "only comment"}, Case{"12'-6\"\r\nkept together", ""}, Case{"", ""}}) {
        s.contents = QString::fromUtf8(c.contents);
        const std::optional<Markup> m = adopt(s);
        EXPECT_EQ(m->comments, QString::fromUtf8(c.comments)) << c.contents;
        ASSERT_TRUE(m->measurement.has_value());
        // The old text 12'-6" is not carried over; the value is computed again from the end
        // points.
        EXPECT_EQ(m->measurement->display, QStringLiteral("50.00 pt"));
    }
    // Kinds without a measurement keep every line.
    AnnotationSpec line = s;
    // Without the dimension intent the same record is a plain line, so its first line of text is a
    // comment like the others.
    line.intent.reset();
    line.contents = QStringLiteral("first\nsecond");
    EXPECT_EQ(adopt(line)->comments, QStringLiteral("first\nsecond"));
    EXPECT_FALSE(adopt(line)->measurement.has_value());
}

TEST(AnnotationSerializerRead, ScaleStoresGiveTheirScalesByPage) {
    const PageScale a = scale(QStringLiteral("a"));
    const PageScale b = scale(QStringLiteral("b"));
    const PageScale c = scale(QStringLiteral("c"));
    AnnotationSpec s = foreign(QStringLiteral("Circle"));
    OstrelPayload p;
    p.kind = PayloadKind::scaleStore;
    // Page 2 appears twice and the later entry, c, wins. Page 2^40 does not fit an int and has to
    // be dropped: cut to 32 bits it would become page 0 and replace b with a.
    p.scales = QList<PageScaleEntry>{{2, a}, {0, b}, {2, c}, {qint64(1) << 40, a}};
    s.payloadJSON = OstrelJSON::encode(p);
    const QMap<int, PageScale> expected{{0, b}, {2, c}};
    EXPECT_EQ(AnnotationSerializer::scales(s), expected);

    // The same map must come back from a record made by scaleStoreSpec, which ties the reader to
    // the writer's format.
    const QMap<int, PageScale> written{{0, a}, {5, b}};
    EXPECT_EQ(AnnotationSerializer::scales(AnnotationSerializer::scaleStoreSpec(written, now)), written);

    s.payloadJSON = QStringLiteral(R"({"version":3,"kind":"scaleStore"})");
    // A scale store without a list is an empty map, not an absent one, and its version 3 does not
    // prevent reading.
    EXPECT_EQ(AnnotationSerializer::scales(s), (QMap<int, PageScale>()));
    // These are not scale stores at all, so the result is absent. Callers can thus tell "no store
    // here" from "a store without scales".
    for (const QString& payload : {QString(), QStringLiteral("{}"), QStringLiteral(R"({"version":1,"kind":"markup"})"),
                                   AnnotationSerializer::spec(sampleMarkup(MarkupKind::line), std::nullopt).payloadJSON}) {
        s.payloadJSON = payload;
        EXPECT_FALSE(AnnotationSerializer::scales(s).has_value()) << payload.toStdString();
    }
}
