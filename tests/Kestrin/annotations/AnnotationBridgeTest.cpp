/*
 * Checks both directions between annotation records and PDF dictionary entries: what applying a
 * record writes, and what reading an annotation gives back, malformed entries included. The
 * fixture owns one blank document; fresh adds an annotation to its first page, readKeys sets raw
 * keys on one and reads it as a record, and saveAndReopen passes the document through a real file.
 * A written record and the one read back differ in known ways, so readBackOf turns the first into
 * the second before they are compared. Tables of cases use a new annotation for each case that
 * needs one, so no key carries over.
 */
#include <gtest/gtest.h>

#include "annotations/AnnotationBridge.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/AnnotationSpecPrinter.h"
#include "annotations/PDFDateCodec.h"
#include "markup/MarkupSamples.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"

#include <QTemporaryDir>

#include <limits>

using namespace kestrin;
using namespace ostrel;

namespace {

using P = PdfValue;

// GoogleTest builds a new fixture for each test, so a test starts with an empty temporary folder
// and a blank document of its own.
class AnnotationBridgeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PdfDocument doc = *PdfDocument::createBlank();

    // Adds the annotation to page 0 and returns a handle to it: writing through the handle changes
    // the document, and saveAndReopen then saves that change. Repeated calls add to the same page,
    // and the test over all kinds relies on their order.
    PdfAnnotation fresh(QByteArrayView subtype = "Square") { return *doc.page(0)->createAnnotation(subtype); }

    // A fresh annotation holding the keys, read back as a record.
    AnnotationSpec readKeys(std::initializer_list<std::pair<const char*, PdfValue>> keys,
                            QByteArrayView subtype = "Square") {
        // A new annotation per call keeps the keys of an earlier call out of the record.
        PdfAnnotation a = fresh(subtype);
        for (const auto& [key, value] : keys) {
            EXPECT_TRUE(a.setValue(key, value)) << key;
        }
        return AnnotationBridge::read(a);
    }

    // The result holds only what reached the disk, not what the open document still has in memory.
    // The checks are EXPECT because a fatal ASSERT returns without a value and does not compile in
    // a function that returns one.
    PdfDocument saveAndReopen() const {
        const QString path = dir.filePath(QStringLiteral("bridge.pdf"));
        QString reason;
        EXPECT_TRUE(doc.save(path, &reason)) << reason.toStdString();
        std::optional<PdfDocument> reopened = PdfDocument::open(path, &reason);
        EXPECT_TRUE(reopened) << reason.toStdString();
        return *reopened;
    }
};

// What reading gives back of a written record: the fields apply does not write take their
// fallbacks, colours come back opaque, and ink strokes under two points are gone.
AnnotationSpec readBackOf(AnnotationSpec spec) {
    spec.subject.clear();
    spec.opacity = 1;
    // No /CreationDate is written, so reading falls back to the modification date.
    spec.creationDatePDF = spec.modificationDatePDF;
    spec.vertices.clear();
    spec.callout.clear();
    spec.intent.reset();
    spec.measure.reset();
    // An invisible stroke is not written; without /C the stroke reads as black.
    if (!spec.stroke || spec.stroke->a <= 0) {
        spec.stroke = RGBA::black;
    }
    // The colour arrays hold components only, so an alpha has no place in them. Going through
    // pointers changes the record's own fields, and the inner check passes over colours that are
    // absent.
    for (std::optional<RGBA>* c : {&spec.stroke, &spec.fill, &spec.fontColor}) {
        if (*c) {
            (*c)->a = 1;
        }
    }
    // A line needs both ends. With one missing, neither the points nor the endings are written, so
    // both endings read as None.
    if (!spec.lineStart || !spec.lineEnd) {
        spec.lineStart.reset();
        spec.lineEnd.reset();
        spec.startEnding = spec.endEnding = QStringLiteral("None");
    }
    spec.inkList.removeIf([](const QList<Vec2>& stroke) { return stroke.size() < 2; });
    return spec;
}

// /Rect is stored in single precision and read back from its corners.
void expectNearRect(const Rect2& got, const Rect2& want) {
    EXPECT_NEAR(got.x, want.x, 1e-3);
    EXPECT_NEAR(got.y, want.y, 1e-3);
    // Width and height are differences between two stored corners, so they carry the rounding of
    // both.
    EXPECT_NEAR(got.width, want.width, 1e-3);
    EXPECT_NEAR(got.height, want.height, 1e-3);
}

// A quarter of an inch is 72 / 4 = 18 points, so 18 points stand for one foot, as the label says.
PageScale footScale() {
    PageScale scale;
    scale.pointsPerUnit = 18;
    scale.unit = LinearUnit::foot;
    scale.label = QStringLiteral("1/4\" = 1'-0\"");
    return scale;
}

} // namespace

// Takes one sample of each markup kind through serializer, bridge and file, then compares twice:
// the record with what reading should give, and the markup rebuilt from it with the original.
TEST_F(AnnotationBridgeTest, RecordsOfEveryKindSurviveASavedFile) {
    QList<Markup> markups = samples::sampleMarkupsOfEveryKind();
    // Indexing by the enum value needs the samples to stand in the order of MarkupKind. The three
    // changes add a lock, a cloud pattern and a comment with a line break to the round trip.
    markups[int(MarkupKind::rectangle)].isLocked = true;
    markups[int(MarkupKind::ellipse)].style.pattern = MarkupStrokePattern::cloud;
    markups[int(MarkupKind::polygon)].comments = QStringLiteral("Check with\nstructure");
    QList<AnnotationSpec> written;
    for (const Markup& m : markups) {
        const AnnotationSpec spec = AnnotationSerializer::spec(m, footScale());
        PdfAnnotation a = fresh(AnnotationBridge::subtype(m.kind));
        AnnotationBridge::apply(spec, a);
        written.append(spec);
    }

    // The reopened document is a temporary that ends with this statement, so the annotations
    // themselves must keep alive whatever they read from later.
    const std::vector<PdfAnnotation> annots = saveAndReopen().page(0)->annotations();
    // Fatal, because the loop indexes the annotations by the position of their markup and would
    // run past the end of a shorter list.
    ASSERT_EQ(annots.size(), std::size_t(markups.size()));
    for (qsizetype i = 0; i < markups.size(); ++i) {
        SCOPED_TRACE(name(markups[i].kind).toStdString());
        AnnotationSpec got = AnnotationBridge::read(annots[std::size_t(i)]);
        const AnnotationSpec want = readBackOf(written[i]);
        expectNearRect(got.rect, want.rect);
        // The rectangle has just been compared within a tolerance. Copying the expected one lets
        // the next check compare all other fields exactly.
        got.rect = want.rect;
        EXPECT_EQ(got, want);
        // The payload behind the marker brings the markup back exactly.
        EXPECT_EQ(AnnotationSerializer::markup(got, 0), markups[i]);
    }
}

// Fills a record with values that need converting on the way out and checks the raw entries key by
// key, so an error that writing and reading share cannot cancel itself out.
TEST_F(AnnotationBridgeTest, ApplyWritesTheStandardEntries) {
    AnnotationSpec spec;
    spec.name = QStringLiteral("6A1C0E52-3B7D-4F0A-9C21-5E8B7D400008");
    spec.subtype = QStringLiteral("Line");
    spec.rect = {100, 200, 60, 70};
    spec.stroke = RGBA{1, 0.5, 0, 1};
    spec.fill = RGBA{0.25, 0.5, 0.75, 0};
    spec.lineWidth = 1.5;
    spec.contents = QStringLiteral("12'-6\"");
    spec.author = QString::fromUtf16(u"\u00C5sa");
    spec.modificationDatePDF = QStringLiteral("D:20240306110000Z");
    spec.flags = 132;
    spec.lineStart = Vec2{110, 210};
    spec.lineEnd = Vec2{150, 260};
    // The two endings test the name clean-up: a leading slash is dropped, and a name that is not a
    // known ending, such as Butt, is written as None.
    spec.startEnding = QStringLiteral("/OpenArrow");
    spec.endEnding = QStringLiteral("Butt");
    spec.quadPoints = {{10, 25}, {40, 25}, {10, 20}, {40, 20}};
    spec.fontName = QStringLiteral("Helvetica Neue");
    spec.fontSize = 10.5;
    spec.fontColor = RGBA{0.86, 0.15, 0.15, 1};
    spec.payloadJSON = QStringLiteral("{\"kind\":\"markup\"}");
    PdfAnnotation a = fresh("Line");
    AnnotationBridge::apply(spec, a);

    // The record holds origin and size, the PDF two corners: 100 + 60 = 160 and 200 + 70 = 270.
    EXPECT_EQ(a.value("Rect"), P::numbers({100, 200, 160, 270}));
    EXPECT_EQ(a.value("F"), P::integer(132));
    EXPECT_EQ(a.value("C"), P::numbers({1, 0.5, 0}));
    EXPECT_EQ(a.value("IC"), P::numbers({0.25, 0.5, 0.75}));  // a fill is written whatever its alpha
    EXPECT_EQ(a.value("BS"), P::dictionary({{"W", P::real(1.5)}, {"S", P::name("S")}}));
    EXPECT_FALSE(a.value("BE"));
    EXPECT_EQ(a.value("T")->toText(), spec.author);
    // The entry holds the visible text, a line break, the marker that begins with U+FFFC, and then
    // the payload. Reading splits it again at the marker.
    EXPECT_EQ(a.value("Contents")->toText(),
              QString::fromUtf16(u"12'-6\"\n\uFFFCKestrin:\n{\"kind\":\"markup\"}"));
    EXPECT_EQ(a.value("M")->toText(), QStringLiteral("D:20240306110000Z"));
    EXPECT_EQ(a.value("NM")->toText(), spec.name);
    // Line and quad points are page coordinates, not offsets from the rectangle.
    EXPECT_EQ(a.value("L"), P::numbers({110, 210, 150, 260}));
    EXPECT_EQ(a.value("LE"), P::array({P::name("OpenArrow"), P::name("None")}));
    EXPECT_EQ(a.value("QuadPoints"), P::numbers({10, 25, 40, 25, 10, 20, 40, 20}));
    // A space would end a PDF name, so the one in the font name is written as #20. Reading turns
    // it back, as the check of back.fontName shows.
    EXPECT_EQ(a.value("DA")->toBytes(), QByteArray("/Helvetica#20Neue 10.5 Tf 0.86 0.15 0.15 rg"));
    EXPECT_EQ(a.value("Q"), P::integer(0));
    // Apply writes none of these for this record, so reading has to fill in fallbacks. /InkList is
    // missing because the subtype is Line; readBackOf accounts for the others.
    for (const char* key : {"Subj", "CA", "CreationDate", "Vertices", "CL", "IT", "InkList", "Measure"}) {
        EXPECT_FALSE(a.value(key)) << key;
    }

    const AnnotationSpec back = AnnotationBridge::read(a);
    EXPECT_EQ(back.fontName, spec.fontName);
    EXPECT_EQ(back.fontSize, 10.5);
    EXPECT_EQ(back.startEnding, QStringLiteral("OpenArrow"));
    EXPECT_EQ(back.endEnding, QStringLiteral("None"));
}

// Applies a sparse record over an annotation that already has entries. Colours and the name stay
// when the record gives none, while the old border width and border effect give way to the record.
TEST_F(AnnotationBridgeTest, ApplyLeavesWhatTheRecordDoesNotSay) {
    PdfAnnotation a = fresh("Square");
    a.setValue("C", P::numbers({0, 0, 1}));
    a.setValue("IC", P::numbers({1, 1, 0}));
    a.setValue("NM", P::text(QStringLiteral("kept")));
    a.setValue("Border", P::numbers({0, 0, 4}));
    a.setValue("BE", P::dictionary({{"S", P::name("C")}, {"I", P::real(1)}}));
    AnnotationSpec spec;
    spec.stroke = RGBA{1, 0, 0, 0};  // invisible: the old colour stays
    spec.lineWidth = 2;
    spec.lineStart = Vec2{1, 2};     // without an end: no line and no endings
    spec.endEnding = QStringLiteral("ClosedArrow");
    spec.modificationDatePDF = QStringLiteral("yesterday");
    AnnotationBridge::apply(spec, a);

    EXPECT_EQ(a.value("C"), P::numbers({0, 0, 1}));
    EXPECT_EQ(a.value("IC"), P::numbers({1, 1, 0}));
    EXPECT_EQ(a.value("NM")->toText(), QStringLiteral("kept"));
    // The width now stands in /BS. The old /Border with its width of 4 is removed, so the
    // annotation does not carry two widths that disagree.
    EXPECT_FALSE(a.value("Border"));
    EXPECT_EQ(AnnotationBridge::read(a).lineWidth, 2);
    // A record without a cloud takes an old border effect away instead of keeping it, unlike the
    // colours above.
    EXPECT_FALSE(a.value("BE"));
    EXPECT_FALSE(a.value("L"));
    EXPECT_FALSE(a.value("LE"));
    EXPECT_FALSE(a.value("DA"));
    // An unreadable date is written as now.
    const QDateTime written = *PDFDateCodec::date(a.value("M")->toText().value());
    // The clock moves on between writing and checking, so a few seconds of difference are allowed.
    EXPECT_LE(std::abs(written.secsTo(QDateTime::currentDateTimeUtc())), 5);
}

// The first stroke has one point and is dropped; the second becomes a flat list of x and y. The
// rectangle starts at (100, 100), yet 110 stays 110 and does not become 10.
TEST_F(AnnotationBridgeTest, InkStrokesNeedTwoPointsAndStayInPageCoordinates) {
    AnnotationSpec spec;
    spec.subtype = QStringLiteral("Ink");
    spec.rect = {100, 100, 50, 50};
    spec.inkList = {{{110, 120}}, {{110, 120}, {130, 140}, {150, 125.5}}};
    PdfAnnotation a = fresh("Ink");
    AnnotationBridge::apply(spec, a);
    EXPECT_EQ(a.value("InkList"), P::array({P::numbers({110, 120, 130, 140, 150, 125.5})}));

    // Only an "Ink" record writes strokes.
    spec.subtype = QStringLiteral("Square");
    PdfAnnotation square = fresh("Square");
    AnnotationBridge::apply(spec, square);
    EXPECT_FALSE(square.value("InkList"));
}

// Intensities are held to the range 0 to 2, so 5 becomes 2 and -1 becomes 0. Zero given as such
// means 2, and that rule looks at the value before clamping: the 0 that comes from -1 stays 0.
// Not-a-number is written as 0.
TEST_F(AnnotationBridgeTest, BorderEffectIntensityIsClampedAndZeroMeansTwo) {
    const struct {
        double intensity;
        double written;
    } cases[] = {{0, 2}, {5, 2}, {-1, 0}, {1.3, 1.3}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases) {
        PdfAnnotation a = fresh();
        AnnotationBridge::applyBorderEffect(true, c.intensity, a);
        EXPECT_EQ(a.value("BE"), P::dictionary({{"S", P::name("C")}, {"I", P::real(c.written)}})) << c.intensity;
        const AnnotationSpec back = AnnotationBridge::read(a);
        // The style decides whether the border is cloudy, not the intensity, so the cases written
        // with intensity 0 still read as cloudy.
        EXPECT_TRUE(back.cloudy);
        EXPECT_EQ(back.cloudIntensity, c.written);
        // Switching the effect off removes the whole entry, whatever intensity is passed along.
        AnnotationBridge::applyBorderEffect(false, c.intensity, a);
        EXPECT_FALSE(a.value("BE"));
    }
}

// Dashed and dotted both use style D and differ only in the dash array. A cloud is written as a
// solid border here, because its waves belong to /BE, which applyBorder is not asked to write.
TEST_F(AnnotationBridgeTest, BorderPatternsWriteTheirDashes) {
    const struct {
        MarkupStrokePattern pattern;
        PdfValue border;
    } cases[] = {
        {MarkupStrokePattern::solid, P::dictionary({{"W", P::real(3)}, {"S", P::name("S")}})},
        {MarkupStrokePattern::cloud, P::dictionary({{"W", P::real(3)}, {"S", P::name("S")}})},
        {MarkupStrokePattern::dashed,
         P::dictionary({{"W", P::real(3)}, {"S", P::name("D")}, {"D", P::numbers({6, 4})}})},
        {MarkupStrokePattern::dotted,
         P::dictionary({{"W", P::real(3)}, {"S", P::name("D")}, {"D", P::numbers({1, 2})}})},
    };
    for (const auto& c : cases) {
        PdfAnnotation a = fresh();
        AnnotationBridge::applyBorder(3, c.pattern, a);
        EXPECT_EQ(a.value("BS"), c.border) << name(c.pattern).toStdString();
        // Changing the width alone must keep the style, or a dashed markup would turn solid when
        // its line is made thicker.
        AnnotationBridge::setBorderWidth(0.5, a);
        EXPECT_EQ(AnnotationBridge::read(a).lineWidth, 0.5);
        EXPECT_EQ(*a.value("BS")->member("S"), *c.border.member("S"));
    }
}

// Several kinds share a subtype: line, arrow and length are all Line. The subtype alone therefore
// cannot tell the kind, and the payload is needed to bring back the exact markup.
TEST_F(AnnotationBridgeTest, SubtypesOfTheKinds) {
    const std::pair<MarkupKind, const char*> cases[] = {
        {MarkupKind::pen, "Ink"},          {MarkupKind::highlight, "Highlight"}, {MarkupKind::textBox, "FreeText"},
        {MarkupKind::callout, "FreeText"}, {MarkupKind::cloud, "Polygon"},       {MarkupKind::cumulus, "Polygon"},
        {MarkupKind::rectangle, "Square"}, {MarkupKind::ellipse, "Circle"},      {MarkupKind::line, "Line"},
        {MarkupKind::arrow, "Line"},       {MarkupKind::polyline, "PolyLine"},   {MarkupKind::polygon, "Polygon"},
        {MarkupKind::length, "Line"},      {MarkupKind::polylength, "PolyLine"}, {MarkupKind::area, "Polygon"},
        {MarkupKind::count, "Circle"},
    };
    for (const auto& [kind, subtype] : cases) {
        // The mapping exists in the bridge and in the serializer. Checking both against one table
        // catches a kind that is changed in only one of them.
        EXPECT_EQ(AnnotationBridge::subtype(kind), QByteArray(subtype)) << name(kind).toStdString();
        // The same subtype as the record the writer makes.
        EXPECT_EQ(QString::fromLatin1(subtype), AnnotationSerializer::spec(samples::sampleMarkup(kind), {}).subtype);
    }
}

// Pins the fallback of each field when its key is absent, so that a caller can rely on a complete
// record.
TEST_F(AnnotationBridgeTest, ReadGivesFallbacksForABareAnnotation) {
    PdfAnnotation a = fresh("Circle");
    // Without its subtype the annotation reads as Square although it was created as Circle, so the
    // fallback does not come from the creation call.
    a.removeValue("Subtype");
    const AnnotationSpec s = AnnotationBridge::read(a);
    EXPECT_EQ(s.subtype, QStringLiteral("Square"));
    EXPECT_EQ(s.flags, 4);
    EXPECT_EQ(s.lineWidth, 1);
    EXPECT_EQ(s.opacity, 1);
    // Stroke and fill differ here: a missing /C reads as black, a missing /IC as no fill at all.
    EXPECT_EQ(s.stroke, RGBA::black);
    EXPECT_FALSE(s.fill);
    EXPECT_EQ(s.rect, Rect2::zero);
    EXPECT_EQ(s.startEnding, QStringLiteral("None"));
    EXPECT_EQ(s.endEnding, QStringLiteral("None"));
    EXPECT_FALSE(s.fontName || s.fontSize || s.fontColor || s.intent || s.measure || s.lineStart);
    EXPECT_FALSE(s.cloudy);
    // Zero belongs to an annotation without a border effect. An effect that lacks an intensity
    // reads as 2, as the table of border effects shows.
    EXPECT_EQ(s.cloudIntensity, 0);
    EXPECT_TRUE(s.name.isEmpty() && s.contents.isEmpty() && s.author.isEmpty() && s.subject.isEmpty() &&
                s.payloadJSON.isEmpty());
    EXPECT_TRUE(s.inkList.isEmpty() && s.vertices.isEmpty() && s.quadPoints.isEmpty() && s.callout.isEmpty());
    // Both dates are now.
    EXPECT_EQ(s.creationDatePDF, s.modificationDatePDF);
    EXPECT_LE(std::abs(PDFDateCodec::date(s.modificationDatePDF)->secsTo(QDateTime::currentDateTimeUtc())), 5);
}

// An entry that is present counts as cloudy unless its style says solid, so a bare number or a
// missing style is cloudy too. An intensity that is missing or not a number reads as 2. Keys
// written with their own slash are accepted, but the plain key wins: with I = 1.5 and /I = 0.5 the
// result is 1.5.
TEST_F(AnnotationBridgeTest, ReadsBorderEffectsInEveryForm) {
    const struct {
        const char* what;
        // Empty means that /BE is not set at all, which differs from an entry of the wrong type.
        std::optional<PdfValue> value;
        bool cloudy;
        double intensity;
    } cases[] = {
        {"none", std::nullopt, false, 0},
        {"a number", P::integer(3), true, 2},
        {"style C with slashes, no intensity", P::dictionary({{"S", P::name("/C")}}), true, 2},
        {"solid style", P::dictionary({{"S", P::name("S")}, {"I", P::integer(1)}}), false, 1},
        {"no style", P::dictionary({{"I", P::real(1.5)}}), true, 1.5},
        {"style as a string", P::dictionary({{"S", P::text(QStringLiteral("C"))}, {"I", P::real(0.5)}}), true, 0.5},
        {"intensity not a number", P::dictionary({{"S", P::name("C")}, {"I", P::name("x")}}), true, 2},
        {"keys written with their slash", P::dictionary({{"/S", P::name("S")}, {"/I", P::integer(1)}}), false, 1},
        {"style C under a slashed key", P::dictionary({{"/S", P::name("/C")}, {"/I", P::real(0.5)}}), true, 0.5},
        {"plain keys before slashed ones",
         P::dictionary({{"S", P::name("C")}, {"/S", P::name("S")}, {"I", P::real(1.5)}, {"/I", P::real(0.5)}}), true,
         1.5},
    };
    for (const auto& c : cases) {
        PdfAnnotation a = fresh();
        if (c.value) {
            a.setValue("BE", *c.value);
        }
        const AnnotationSpec s = AnnotationBridge::read(a);
        EXPECT_EQ(s.cloudy, c.cloudy) << c.what;
        EXPECT_EQ(s.cloudIntensity, c.intensity) << c.what;
    }
}

// Numbers are taken two at a time and an odd one at the end is dropped: 1 2 3 4 5 gives (1, 2) and
// (3, 4). One item that is not a number empties the whole list, since skipping it would pair the
// wrong coordinates.
TEST_F(AnnotationBridgeTest, ReadsPointListsInPairs) {
    const struct {
        PdfValue value;
        QList<Vec2> points;
    } cases[] = {
        {P::numbers({1, 2, 3, 4, 5}), {{1, 2}, {3, 4}}},
        {P::numbers({7}), {}},
        {P::numbers({}), {}},
        {P::array({P::integer(1), P::integer(2), P::name("x"), P::integer(3)}), {}},
        {P::text(QStringLiteral("1 2 3 4")), {}},
    };
    for (const auto& c : cases) {
        // One value goes under three keys because all of them follow the same pairing rule.
        // Polygon is a subtype for which the callout line is read.
        const AnnotationSpec s =
            readKeys({{"Vertices", c.value}, {"CL", c.value}, {"QuadPoints", c.value}}, "Polygon");
        EXPECT_EQ(s.vertices, c.points);
        EXPECT_EQ(s.callout, c.points);
        EXPECT_EQ(s.quadPoints, c.points);
    }
}

// Ink strokes are read more leniently than the other point lists: items that are not numbers are
// skipped, so 1 x 2 (empty) 3.5 4 gives (1, 2) and (3.5, 4). A stroke left with fewer than two
// points is dropped, like 1 2 3, which makes one pair, and the strokes beside it are kept.
TEST_F(AnnotationBridgeTest, ReadsInkListsInEveryForm) {
    const struct {
        const char* what;
        PdfValue value;
        QList<QList<Vec2>> strokes;
    } cases[] = {
        {"two strokes", P::array({P::numbers({1, 2, 3, 4, 5}), P::numbers({6, 7, 8, 9})}),
         {{{1, 2}, {3, 4}}, {{6, 7}, {8, 9}}}},
        {"a stroke of one point", P::array({P::numbers({1, 2, 3}), P::numbers({6, 7, 8, 9})}), {{{6, 7}, {8, 9}}}},
        {"numbers among other items",
         P::array({P::array({P::integer(1), P::name("x"), P::integer(2), P(), P::real(3.5), P::integer(4)})}),
         {{{1, 2}, {3.5, 4}}}},
        {"items that are not lists", P::array({P::integer(1), P::integer(2), P::integer(3), P::integer(4)}), {}},
        {"not a list", P::text(QStringLiteral("1 2 3 4")), {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readKeys({{"InkList", c.value}}, "Ink").inkList, c.strokes) << c.what;
    }
}

TEST_F(AnnotationBridgeTest, LinePointsAreReadOnlyForLines) {
    // Only the first four numbers count, so the 999 must not show up in either point.
    const PdfValue line = P::numbers({110, 210, 150, 260, 999});
    const AnnotationSpec square = readKeys({{"L", line}}, "Square");
    EXPECT_FALSE(square.lineStart || square.lineEnd);

    // A subtype name written with a slash of its own (/#2FLine) still reads as a line.
    const AnnotationSpec slashed = readKeys({{"L", line}}, "//Line");
    EXPECT_EQ(slashed.subtype, QStringLiteral("Line"));
    EXPECT_EQ(slashed.lineStart, (Vec2{110, 210}));
    EXPECT_EQ(slashed.lineEnd, (Vec2{150, 260}));

    // Three numbers make one point and a half. The line is then left out as a whole, so a start
    // never appears without an end.
    const AnnotationSpec shortLine = readKeys({{"L", P::numbers({1, 2, 3})}}, "Line");
    EXPECT_FALSE(shortLine.lineStart || shortLine.lineEnd);
}

// The number of components chooses the colour space: one is gray, three RGB, four CMYK. In the
// CMYK case, black 0.5 halves the red to 0.5, while full magenta and yellow leave green and blue
// at 0. Components are clamped one by one, so 2 -1 0.5 becomes 1 0 0.5.
TEST_F(AnnotationBridgeTest, ReadsColoursAsOpaqueSRGB) {
    const struct {
        const char* what;
        PdfValue value;
        // The two results differ only for an empty array, which means no colour: the stroke then
        // falls back to black and the fill is absent. Malformed values read as black for both.
        std::optional<RGBA> stroke;
        std::optional<RGBA> fill;
    } cases[] = {
        {"gray", P::numbers({0.5}), RGBA{0.5, 0.5, 0.5, 1}, RGBA{0.5, 0.5, 0.5, 1}},
        {"rgb", P::numbers({1, 0.7, 0}), RGBA{1, 0.7, 0, 1}, RGBA{1, 0.7, 0, 1}},
        {"cmyk", P::numbers({0, 1, 1, 0.5}), RGBA{0.5, 0, 0, 1}, RGBA{0.5, 0, 0, 1}},
        {"out of range", P::numbers({2, -1, 0.5}), RGBA{1, 0, 0.5, 1}, RGBA{1, 0, 0.5, 1}},
        {"no colour", P::numbers({}), RGBA::black, std::nullopt},
        {"two components", P::numbers({1, 0}), RGBA::black, RGBA::black},
        {"a name", P::name("Red"), RGBA::black, RGBA::black},
    };
    for (const auto& c : cases) {
        const AnnotationSpec s = readKeys({{"C", c.value}, {"IC", c.value}});
        EXPECT_EQ(s.stroke, c.stroke) << c.what;
        EXPECT_EQ(s.fill, c.fill) << c.what;
    }
}

// Modification dates are turned into UTC: 11:57:14 at +01 is 10:57:14, and at -05'30' it is
// 17:27:14. Parts left out take their lowest value, so D:2024 is midnight on 1 January, and a date
// without an offset is taken as UTC.
TEST_F(AnnotationBridgeTest, ReadsModificationDatesWithTheirOffset) {
    const std::pair<const char*, const char*> cases[] = {
        {"D:20181101115714+0100", "D:20181101105714Z"},
        {"D:20181101115714+01'00'", "D:20181101105714Z"},
        {"D:20181101115714-05'30'", "D:20181101172714Z"},
        {"D:20181101115714Z00'00'", "D:20181101115714Z"},
        {"20240305", "D:20240305000000Z"},
        {"D:2024", "D:20240101000000Z"},
        {"D:20240305231500+02", "D:20240305211500Z"},
    };
    for (const auto& [m, want] : cases) {
        const AnnotationSpec s = readKeys({{"M", P::text(QString::fromLatin1(m))}});
        EXPECT_EQ(s.modificationDatePDF, QString::fromLatin1(want)) << m;
        // A creation date is taken as it stands.
        EXPECT_EQ(readKeys({{"M", P::text(QString::fromLatin1(m))}, {"CreationDate", P::text(QString::fromLatin1(m))}})
                      .creationDatePDF,
                  QString::fromLatin1(m));
    }
    // Month 13 and 30 February have the right shape but name no real day, so they fall back to the
    // present time just like text that is no date.
    for (const char* bad : {"D:201813", "D:20240230", "yesterday", ""}) {
        const AnnotationSpec s = readKeys({{"M", P::text(QString::fromLatin1(bad))}});
        EXPECT_LE(std::abs(PDFDateCodec::date(s.modificationDatePDF)->secsTo(QDateTime::currentDateTimeUtc())), 5)
            << bad;
    }
}

// The visible text ends before the line break that precedes the marker, and the payload is what
// follows it. The separate legacy key is used only when nothing stands behind the marker.
TEST_F(AnnotationBridgeTest, ReadsTheVisibleContentsAndThePayload) {
    const QString json = QStringLiteral("{\"kind\":\"markup\",\"version\":1}");
    // Differs from the other payload, so that a check can tell whether the text came from the
    // marker or from the legacy key.
    const QString legacyJson = QStringLiteral("{\"kind\":\"scaleStore\",\"version\":1}");
    const struct {
        const char* what;
        QString contents;
        std::optional<QString> legacyKey;
        QString visible;
        QString payload;
    } cases[] = {
        {"current marker", QString::fromUtf16(u"Note\n\uFFFCKestrin:\n") + json, std::nullopt, QStringLiteral("Note"),
         json},
        {"legacy marker", QString::fromUtf16(u"Note\n\uFFFCOstrelMac:\n") + json, legacyJson,
         QStringLiteral("Note"), json},
        {"marker without payload", QString::fromUtf16(u"Note\n\uFFFCKestrin:\n"), legacyJson,
         QStringLiteral("Note"), legacyJson},
        {"no marker", QStringLiteral("Just text"), std::nullopt, QStringLiteral("Just text"), QString()},
    };
    for (const auto& c : cases) {
        PdfAnnotation a = fresh();
        a.setValue("Contents", P::text(c.contents));
        if (c.legacyKey) {
            a.setValue(AnnotationBridge::legacyPayload, P::text(*c.legacyKey));
        }
        const AnnotationSpec s = AnnotationBridge::read(a);
        EXPECT_EQ(s.contents, c.visible) << c.what;
        EXPECT_EQ(s.payloadJSON, c.payload) << c.what;
    }
}

// The string is read as operators with their operands in front: Tf gives font and size, while g,
// rg and k give the colour, in either order. Helv stands for Helvetica, #20 becomes a space, and
// the size is not rounded. A Tf without a size yields neither font nor size.
TEST_F(AnnotationBridgeTest, ReadsFontsFromTheDefaultAppearance) {
    const struct {
        const char* da;
        std::optional<QString> font;
        std::optional<double> size;
        std::optional<RGBA> color;
    } cases[] = {
        {"/Helv 11.99995 Tf 0 0 0 rg", QStringLiteral("Helvetica"), 11.99995, RGBA{0, 0, 0, 1}},
        {"0.5 g /Georgia 9 Tf", QStringLiteral("Georgia"), 9, RGBA{0.5, 0.5, 0.5, 1}},
        {"/Palatino#20Linotype 12 Tf 0 1 1 0 k", QStringLiteral("Palatino Linotype"), 12, RGBA{1, 0, 0, 1}},
        {"1 0 0 rg", std::nullopt, std::nullopt, RGBA{1, 0, 0, 1}},
        {"/F1 Tf [1 2] rg", std::nullopt, std::nullopt, RGBA::black},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const AnnotationSpec s = readKeys({{"DA", P::string(c.da)}}, "FreeText");
        EXPECT_EQ(s.fontName, c.font) << c.da;
        EXPECT_EQ(s.fontSize, c.size) << c.da;
        EXPECT_EQ(s.fontColor, c.color) << c.da;
    }
}

// Covers the entries that take a single value, each with a normal form and forms that need a
// fallback or a clean-up.
TEST_F(AnnotationBridgeTest, ReadsBorderWidthsEndingsFlagsAndIntent) {
    EXPECT_EQ(readKeys({{"BS", P::dictionary({{"W", P::real(3.5)}})}}).lineWidth, 3.5);
    EXPECT_EQ(readKeys({{"BS", P::dictionary({{"S", P::name("D")}})}}).lineWidth, 1);
    // The width is the third number of /Border. A dash array after it does not disturb it, and
    // with only two numbers the width falls back to 1.
    EXPECT_EQ(readKeys({{"Border", P::numbers({0, 0, 2.5})}}).lineWidth, 2.5);
    EXPECT_EQ(readKeys({{"Border", P::array({P::integer(0), P::integer(0), P::integer(2), P::numbers({3, 1})})}})
                  .lineWidth,
              2);
    EXPECT_EQ(readKeys({{"Border", P::numbers({0, 0})}}).lineWidth, 1);

    // An ending that is not known becomes None on its own side only; the other one is still read.
    const AnnotationSpec unknown = readKeys({{"LE", P::array({P::name("ROpenArrow"), P::name("/OpenArrow")})}}, "Line");
    EXPECT_EQ(unknown.startEnding, QStringLiteral("None"));
    EXPECT_EQ(unknown.endEnding, QStringLiteral("OpenArrow"));
    // A single name in place of the pair sets the start, and the end stays None.
    const AnnotationSpec single = readKeys({{"LE", P::name("ClosedArrow")}}, "FreeText");
    EXPECT_EQ(single.startEnding, QStringLiteral("ClosedArrow"));
    EXPECT_EQ(single.endEnding, QStringLiteral("None"));

    EXPECT_EQ(readKeys({{"F", P::real(132)}}).flags, 132);
    // The value does not fit into 32 bits. It gives the fallback 4; cutting it down to its low 32
    // bits would give 0 instead.
    EXPECT_EQ(readKeys({{"F", P::integer(qint64(1) << 40)}}).flags, 4);
    EXPECT_EQ(readKeys({{"F", P::name("Print")}}).flags, 4);
    EXPECT_EQ(readKeys({{"IT", P::name("FreeTextCallout")}}).intent, QStringLiteral("FreeTextCallout"));
    EXPECT_EQ(readKeys({{"IT", P::text(QStringLiteral("/LineDimension"))}}).intent, QStringLiteral("LineDimension"));
    // The corners may come in any order. The smaller values become the origin, so 50 80 10 20
    // gives (10, 20) with a width of 50 - 10 = 40 and a height of 80 - 20 = 60.
    EXPECT_EQ(readKeys({{"Rect", P::numbers({50, 80, 10, 20})}}).rect, (Rect2{10, 20, 40, 60}));
    EXPECT_EQ(readKeys({{"CA", P::real(0.25)}}).opacity, 0.25);
}

// /IC fills only shapes with an inside: on a line or an open polyline it colours the line
// endings. /CL is a callout line except on a typewriter note, where writers leave it stray.
TEST_F(AnnotationBridgeTest, InteriorColourAndCalloutLineAreReadOnlyWhereTheyMeanAShapeOrALeader) {
    const PdfValue blue = P::numbers({0, 0, 1});
    const std::optional<ostrel::RGBA> filled = ostrel::RGBA{0, 0, 1, 1};
    // Each annotation gets the same colour and callout line, so the differences in the results
    // come from the subtype and the intent alone.
    struct Case {
        QByteArrayView subtype;
        std::optional<QByteArray> intent;
        std::optional<ostrel::RGBA> fill;
        // The four numbers written below make two points; 0 means the callout line is ignored.
        qsizetype calloutPoints;
    };
    // An intent does not give a polyline a fill. Both spellings of the typewriter intent, with a
    // capital or a small w, suppress the callout line but keep the fill.
    const Case cases[] = {
        {"Line", std::nullopt, std::nullopt, 2},
        {"PolyLine", std::nullopt, std::nullopt, 2},
        {"PolyLine", QByteArray("PolyLineDimension"), std::nullopt, 2},
        {"Polygon", std::nullopt, filled, 2},
        {"Square", std::nullopt, filled, 2},
        {"Circle", std::nullopt, filled, 2},
        {"FreeText", std::nullopt, filled, 2},
        {"FreeText", QByteArray("FreeTextCallout"), filled, 2},
        {"FreeText", QByteArray("FreeTextTypeWriter"), filled, 0},
        {"FreeText", QByteArray("FreeTextTypewriter"), filled, 0},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, with a dash where no intent is set.
        SCOPED_TRACE(c.subtype.toByteArray().toStdString() + " " + c.intent.value_or("-").toStdString());
        PdfAnnotation a = fresh(c.subtype);
        EXPECT_TRUE(a.setValue("IC", blue));
        EXPECT_TRUE(a.setValue("CL", P::numbers({50, 50, 300, 600})));
        if (c.intent) {
            EXPECT_TRUE(a.setValue("IT", P::name(*c.intent)));
        }
        const AnnotationSpec spec = AnnotationBridge::read(a);
        EXPECT_EQ(spec.fill, c.fill);
        EXPECT_EQ(spec.callout.size(), c.calloutPoints);
    }
}
