/*
 * Checks the records written for markups and page scales. Tests take a sample markup, change the
 * fields that matter, call spec and compare the standard keys, which other programs can read, with
 * values worked out by hand; the payload is compared as text or decoded again. The text shown and
 * the leader's attachment point also have direct tests, and the last test covers the scale store.
 * Many expected numbers come from the shared samples' geometry, so changing a sample means working
 * them out again.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"
#include "annotations/AnnotationSerializer.h"
#include "annotations/ContentsMarkers.h"
#include "annotations/OstrelJSON.h"

using namespace ostrel;
using samples::sampleMarkup;

namespace {

// A quarter inch is 72 / 4 = 18 points and stands for one foot, so the number and the label agree.
PageScale footScale() {
    PageScale s;
    s.pointsPerUnit = 18;
    s.unit = LinearUnit::foot;
    s.label = QStringLiteral("1/4\" = 1'-0\"");
    return s;
}

// Used where coordinates come out of a division; values that are only copied or added are compared
// exactly.
void expectNear(const Vec2& actual, const Vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

void expectNear(const Rect2& actual, const Rect2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

} // namespace

// Covers the fields shared by all kinds in one table; the geometry keys have their own test below.
TEST(AnnotationSerializerWrite, EveryKindGetsItsSubtypeIntentAndCommonFields) {
    struct Case {
        MarkupKind kind;
        const char* subtype;
        const char* intent; // nullptr: none
        bool cloudy;
        bool font;
        // The text expected before any comments are appended, so it is empty for kinds that show
        // nothing of their own.
        const char* contents;
    };
    const Case cases[] = {
        {MarkupKind::pen, "Ink", nullptr, false, false, ""},
        {MarkupKind::highlight, "Highlight", nullptr, false, false, ""},
        {MarkupKind::textBox, "FreeText", nullptr, false, true, "Verify dimension on site"},
        {MarkupKind::callout, "FreeText", "FreeTextCallout", false, true, "See detail 4/A-501"},
        {MarkupKind::cloud, "Polygon", "PolygonCloud", true, false, ""},
        {MarkupKind::cumulus, "Polygon", "PolygonCloud", true, true, "Rev 2"},
        {MarkupKind::rectangle, "Square", nullptr, false, false, ""},
        {MarkupKind::ellipse, "Circle", nullptr, false, false, ""},
        {MarkupKind::line, "Line", nullptr, false, false, ""},
        {MarkupKind::arrow, "Line", nullptr, false, false, ""},
        {MarkupKind::polyline, "PolyLine", nullptr, false, false, ""},
        {MarkupKind::polygon, "Polygon", nullptr, false, false, ""},
        {MarkupKind::length, "Line", "LineDimension", false, false, "100.00 pt"},
        {MarkupKind::polylength, "PolyLine", "PolyLineDimension", false, false, "70.00 pt"},
        {MarkupKind::area, "Polygon", "PolygonDimension", false, false, "200.0 pt\u00b2"},
        {MarkupKind::count, "Circle", nullptr, false, false, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.kind).toStdString());
        Markup m = sampleMarkup(c.kind);
        // The outer blanks separate the two destinations: the contents must lose them, while the
        // payload must keep them.
        m.comments = QStringLiteral("  travels in the payload  ");
        const AnnotationSpec s = AnnotationSerializer::spec(m, std::nullopt);
        EXPECT_EQ(s.subtype, QString::fromLatin1(c.subtype));
        // No intent means an absent value; an empty string would fail here.
        EXPECT_EQ(s.intent, c.intent ? std::optional<QString>(QString::fromLatin1(c.intent)) : std::nullopt);
        EXPECT_EQ(s.cloudy, c.cloudy);
        EXPECT_EQ(s.cloudIntensity, c.cloudy ? 2.0 : 0.0);
        // Upper case without braces: 32 hex digits and 4 hyphens make the 36 characters checked
        // next.
        EXPECT_EQ(s.name, m.id.toString(QUuid::WithoutBraces).toUpper());
        EXPECT_EQ(s.name.size(), 36);
        EXPECT_EQ(s.stroke, m.style.stroke);
        EXPECT_EQ(s.fill, m.style.fill);
        EXPECT_EQ(s.opacity, m.style.opacity);
        // A highlight is written with width 0 whatever its style says.
        EXPECT_EQ(s.lineWidth, c.kind == MarkupKind::highlight ? 0.0 : m.style.lineWidth);
        EXPECT_EQ(s.author, QStringLiteral("Ana Reviewer"));
        EXPECT_EQ(s.subject, m.subject);
        EXPECT_EQ(s.creationDatePDF, QStringLiteral("D:20240305102030Z"));
        EXPECT_EQ(s.modificationDatePDF, QStringLiteral("D:20240306110000Z"));
        EXPECT_EQ(s.flags, 4);
        // Only the kinds that draw text of their own carry font keys; a count shows its index
        // without them.
        EXPECT_EQ(s.fontName.has_value(), c.font);
        if (c.font) {
            EXPECT_EQ(s.fontName, m.style.fontName);
            EXPECT_EQ(s.fontSize, m.style.fontSize);
            EXPECT_EQ(s.fontColor, m.style.fontColor);
        }
        // Text kinds and counts show their text, measuring kinds their measurement
        // and trimmed comments, everything else the trimmed comments.
        QString contents = QString::fromUtf8(c.contents);
        if (c.kind != MarkupKind::textBox && c.kind != MarkupKind::callout && c.kind != MarkupKind::cumulus &&
            c.kind != MarkupKind::count) {
            contents = contents.isEmpty() ? QStringLiteral("travels in the payload")
                                          : contents + QStringLiteral("\ntravels in the payload");
        }
        EXPECT_EQ(s.contents, contents);
        EXPECT_FALSE(s.measure.has_value());
        // The payload is the exact markup.
        EXPECT_TRUE(s.payloadJSON.startsWith(QStringLiteral(R"({"kind":"markup","markup":{)")));
        // Together with the check above this fixes the key order as kind, markup, version.
        EXPECT_TRUE(s.payloadJSON.endsWith(QStringLiteral(R"(},"version":1})")));
        // Unused members are left out of the JSON altogether.
        EXPECT_FALSE(s.payloadJSON.contains(QStringLiteral("\"scales\"")));
        EXPECT_EQ(OstrelJSON::decode<OstrelPayload>(s.payloadJSON), AnnotationSerializer::payload(m));
    }
}

TEST(AnnotationSerializerWrite, GeometryKeysOfEachKind) {
    const auto specOf = [](MarkupKind kind) { return AnnotationSerializer::spec(sampleMarkup(kind), std::nullopt); };
    const auto bounds = [](MarkupKind kind) { return sampleMarkup(kind).drawingBounds(); };

    const AnnotationSpec pen = specOf(MarkupKind::pen);
    EXPECT_EQ(pen.inkList, (QList<QList<Vec2>>{{{10, 10}, {20, 25}, {35, 22}, {50, 40}}}));
    EXPECT_EQ(pen.rect, bounds(MarkupKind::pen));

    const AnnotationSpec highlight = specOf(MarkupKind::highlight);
    // Each quad is written as top left, top right, bottom left, bottom right, and not around its
    // outline. The first one spans x 72 to 272 and y 700 to 712.
    EXPECT_EQ(highlight.quadPoints, (QList<Vec2>{{72, 712}, {272, 712}, {72, 700}, {272, 700},
                                                 {72, 698}, {222, 698}, {72, 686}, {222, 686}}));

    EXPECT_EQ(specOf(MarkupKind::textBox).rect, (Rect2{100, 500, 160, 64}));

    // Text box (100, 100, 160, 64), tip (20, 20): the ray from the centre leaves through the bottom edge.
    const AnnotationSpec callout = specOf(MarkupKind::callout);
    // An assertion rather than an expectation, since the lines below index the list.
    ASSERT_EQ(callout.callout.size(), 3);
    expectNear(callout.callout[0], {20, 20});
    // The elbow takes its x from the tip and its y from the attachment point.
    expectNear(callout.callout[1], {20, 100});
    // The centre is (180, 132), so the tip lies 160 left and 112 below. The bottom edge is 32
    // below the centre and is reached at 32/112 of the way, before the left edge at 80/160, which
    // puts x at about 134.29.
    expectNear(callout.callout[2], {180 - 160.0 * 32 / 112, 100});
    // Box and tip together span 20 to 260 by 20 to 164; a margin of 4 on each side gives the
    // result.
    expectNear(callout.rect, {16, 16, 248, 152});

    const AnnotationSpec cloud = specOf(MarkupKind::cloud);
    EXPECT_EQ(cloud.vertices, (QList<Vec2>{{200, 300}, {320, 300}, {320, 380}, {200, 380}}));

    // The leader runs from the outline point nearest the text box centre (the corner
    // (400, 380)) to the text box (420, 400, 140, 40).
    const AnnotationSpec cumulus = specOf(MarkupKind::cumulus);
    EXPECT_EQ(cumulus.vertices, (QList<Vec2>{{300, 300}, {400, 300}, {400, 380}, {300, 380}}));
    ASSERT_EQ(cumulus.callout.size(), 3);
    expectNear(cumulus.callout[0], {400, 380});
    expectNear(cumulus.callout[1], {400, 400});
    // From the box centre (490, 420) the corner lies 90 left and 40 below. The bottom edge is
    // reached halfway, at x = 490 - 45.
    expectNear(cumulus.callout[2], {445, 400});
    EXPECT_EQ(cumulus.rect, bounds(MarkupKind::cumulus));

    for (MarkupKind kind : {MarkupKind::line, MarkupKind::arrow, MarkupKind::length}) {
        const AnnotationSpec s = specOf(kind);
        const Markup m = sampleMarkup(kind);
        const auto* line = m.geometry.as<MarkupGeometry::Line>();
        EXPECT_EQ(s.lineStart, line->start);
        EXPECT_EQ(s.lineEnd, line->end);
        // Line kinds use their two end points and leave the vertex list empty.
        EXPECT_TRUE(s.vertices.isEmpty());
    }
    EXPECT_EQ(specOf(MarkupKind::arrow).endEnding, QStringLiteral("ClosedArrow"));
    EXPECT_EQ(specOf(MarkupKind::arrow).startEnding, QStringLiteral("None"));
    EXPECT_EQ(specOf(MarkupKind::line).endEnding, QStringLiteral("None"));

    for (MarkupKind kind : {MarkupKind::polyline, MarkupKind::polygon, MarkupKind::polylength, MarkupKind::area}) {
        EXPECT_EQ(specOf(kind).vertices, sampleMarkup(kind).geometry.as<MarkupGeometry::Path>()->points);
        EXPECT_FALSE(specOf(kind).lineStart.has_value());
    }

    // A square of 22 around the sample's centre (50, 50), reaching 11 to each side.
    EXPECT_EQ(specOf(MarkupKind::count).rect, (Rect2{39, 39, 22, 22}));
    for (MarkupKind kind : {MarkupKind::rectangle, MarkupKind::ellipse}) {
        const AnnotationSpec s = specOf(kind);
        EXPECT_EQ(s.rect, bounds(kind));
        // The rect alone describes these two kinds, so the point lists stay empty.
        EXPECT_TRUE(s.vertices.isEmpty() && s.inkList.isEmpty() && s.quadPoints.isEmpty() && s.callout.isEmpty());
    }
}

TEST(AnnotationSerializerWrite, RectanglesAreAtLeastOnePoint) {
    Markup m = sampleMarkup(MarkupKind::textBox);
    // Width 0.5 and height 0 are both raised to 1, and the origin stays where it was.
    m.geometry = MarkupGeometry::Text{{10, 20, 0.5, 0}, QStringLiteral("x"), std::nullopt};
    EXPECT_EQ(AnnotationSerializer::spec(m, std::nullopt).rect, (Rect2{10, 20, 1, 1}));
}

TEST(AnnotationSerializerWrite, LockedMarkupsCarryTheLockedFlag) {
    Markup m = sampleMarkup(MarkupKind::rectangle);
    m.isLocked = true;
    // Locked, 128, is added to the print flag 4 and does not replace it.
    EXPECT_EQ(AnnotationSerializer::spec(m, std::nullopt).flags, 132);
}

TEST(AnnotationSerializerWrite, CountShowsItsIndexWhateverItsComments) {
    Markup m = sampleMarkup(MarkupKind::count);
    // Centre (100, 200) less 11 on each axis gives the corner (89, 189).
    m.geometry = MarkupGeometry::Count{{100, 200}, 7};
    m.comments = QStringLiteral("ignored");
    const AnnotationSpec s = AnnotationSerializer::spec(m, std::nullopt);
    EXPECT_EQ(s.subtype, QStringLiteral("Circle"));
    EXPECT_EQ(s.rect, (Rect2{89, 189, 22, 22}));
    EXPECT_EQ(s.contents, QStringLiteral("7"));
}

TEST(AnnotationSerializerWrite, CalloutLeaderAndRectangle) {
    Markup m = sampleMarkup(MarkupKind::callout);
    const Rect2 box{0, 0, 100, 40};

    m.geometry = MarkupGeometry::Text{box, QStringLiteral("t"), Vec2{50, 100}};
    AnnotationSpec s = AnnotationSerializer::spec(m, std::nullopt);
    // The tip is straight above the centre, so the elbow falls on the attachment point. The
    // repeated point is kept and the leader still has three.
    EXPECT_EQ(s.callout, (QList<Vec2>{{50, 100}, {50, 40}, {50, 40}}));
    // The tip raises the top from 40 to 100, and the margin of 4 then gives 108 in both
    // directions.
    EXPECT_EQ(s.rect, (Rect2{-4, -4, 108, 108}));

    // A tip on the centre attaches at the middle of the right edge.
    m.geometry = MarkupGeometry::Text{box, QStringLiteral("t"), Vec2{50, 20}};
    s = AnnotationSerializer::spec(m, std::nullopt);
    // No direction can be taken from the centre to itself, so the right edge is a fixed choice
    // that avoids dividing by zero.
    EXPECT_EQ(s.callout, (QList<Vec2>{{50, 20}, {50, 20}, {100, 20}}));

    m.geometry = MarkupGeometry::Text{box, QStringLiteral("t"), std::nullopt};
    s = AnnotationSerializer::spec(m, std::nullopt);
    EXPECT_TRUE(s.callout.isEmpty());
    // Without a tip there is no leader, but the margin of 4 around the box remains.
    EXPECT_EQ(s.rect, (Rect2{-4, -4, 108, 48}));
}

// The point is where a ray from the centre (50, 20) crosses the border. The offset is scaled by
// the smaller of 50/|dx| and 20/|dy|.
TEST(AnnotationSerializerWrite, AttachmentPointLeavesThroughTheNearerEdge) {
    const Rect2 box{0, 0, 100, 40};
    struct Case {
        Vec2 toward;
        Vec2 expected;
    };
    // Toward (150, 70) the offset is (100, 50) and the factors are 0.5 and 0.4, so the top edge
    // comes first and the point is (90, 40). A target inside the box, such as (60, 25), is
    // extended outward by a factor of 4 to the same point.
    for (const Case& c : {Case{{50, 100}, {50, 40}}, Case{{50, -60}, {50, 0}}, Case{{250, 20}, {100, 20}},
                          Case{{-150, 20}, {0, 20}}, Case{{150, 70}, {90, 40}}, Case{{60, 25}, {90, 40}},
                          Case{{50, 20}, {100, 20}}, Case{{50.0000001, 20}, {100, 20}}}) {
        expectNear(AnnotationSerializer::attachmentPoint(box, c.toward), c.expected);
    }
}

// The intent marks a markup as a dimension and is written with or without a scale. The measure
// dictionary needs the page's scale and is left out when there is none.
TEST(AnnotationSerializerWrite, MeasureOnlyWithAScaleIntentAlways) {
    for (MarkupKind kind : {MarkupKind::length, MarkupKind::polylength, MarkupKind::area}) {
        const Markup m = sampleMarkup(kind);
        const AnnotationSpec with = AnnotationSerializer::spec(m, footScale());
        ASSERT_TRUE(with.measure.has_value());
        EXPECT_EQ(*with.measure, MeasureDictionary(footScale()));
        // The scale's label is what the dictionary carries as its ratio text.
        EXPECT_EQ(with.measure->scaleRatio, footScale().label);
        const AnnotationSpec without = AnnotationSerializer::spec(m, std::nullopt);
        EXPECT_FALSE(without.measure.has_value());
        // The reader depends on this intent to recognise a measuring kind when there is no
        // payload.
        EXPECT_EQ(without.intent, with.intent);
    }
    // Other kinds take no measure even on a page with a scale.
    EXPECT_FALSE(AnnotationSerializer::spec(sampleMarkup(MarkupKind::line), footScale()).measure.has_value());
    EXPECT_FALSE(AnnotationSerializer::spec(sampleMarkup(MarkupKind::count), footScale()).measure.has_value());
}

TEST(AnnotationSerializerWrite, CloudyBorderFollowsKindAndPattern) {
    struct Case {
        MarkupKind kind;
        MarkupStrokePattern pattern;
        double intensity;
        bool cloudy;
        double written;
    };
    // Cloud and cumulus are cloudy by kind, whatever their pattern; rectangle, ellipse and polygon
    // only with the cloud pattern. A cloudy border with intensity 0 is written as 2, so that it
    // stays visible, and a border that is not cloudy is written as 0 even if the style holds
    // another value.
    const Case cases[] = {
        {MarkupKind::rectangle, MarkupStrokePattern::cloud, 0, true, 2},
        {MarkupKind::rectangle, MarkupStrokePattern::cloud, 1.25, true, 1.25},
        {MarkupKind::ellipse, MarkupStrokePattern::cloud, 0.5, true, 0.5},
        {MarkupKind::polygon, MarkupStrokePattern::cloud, 0, true, 2},
        {MarkupKind::polygon, MarkupStrokePattern::dashed, 1, false, 0},
        {MarkupKind::rectangle, MarkupStrokePattern::solid, 1, false, 0},
        {MarkupKind::cloud, MarkupStrokePattern::solid, 0, true, 2},
        {MarkupKind::cumulus, MarkupStrokePattern::dotted, 1.5, true, 1.5},
        // Lines and measuring areas have no cloudy border in the file.
        {MarkupKind::polyline, MarkupStrokePattern::cloud, 1, false, 0},
        {MarkupKind::area, MarkupStrokePattern::cloud, 1, false, 0},
    };
    for (const Case& c : cases) {
        Markup m = sampleMarkup(c.kind);
        m.style.pattern = c.pattern;
        m.style.cloudIntensity = c.intensity;
        const AnnotationSpec s = AnnotationSerializer::spec(m, std::nullopt);
        EXPECT_EQ(s.cloudy, c.cloudy) << name(c.kind).toStdString() << " " << name(c.pattern).toStdString();
        EXPECT_EQ(s.cloudIntensity, c.written) << name(c.kind).toStdString();
    }
}

TEST(AnnotationSerializerWrite, LineEndingsOfTheStyleAreWrittenForEveryKind) {
    Markup rectangle = sampleMarkup(MarkupKind::rectangle);
    rectangle.style.lineEnd = MarkupLineEnding::openArrow;
    AnnotationSpec s = AnnotationSerializer::spec(rectangle, std::nullopt);
    EXPECT_EQ(s.endEnding, QStringLiteral("OpenArrow"));
    EXPECT_EQ(s.startEnding, QStringLiteral("None"));
    // The ending is written although a rectangle has no line for it, and no end points are made up
    // to go with it.
    EXPECT_FALSE(s.lineStart.has_value());

    Markup arrow = sampleMarkup(MarkupKind::arrow);
    // With no ending chosen an arrow would look like a plain line to other programs, and would be
    // adopted as one, so a closed arrow is written in its place.
    arrow.style.lineEnd = MarkupLineEnding::none;
    EXPECT_EQ(AnnotationSerializer::spec(arrow, std::nullopt).endEnding, QStringLiteral("ClosedArrow"));
    arrow.style.lineEnd = MarkupLineEnding::openArrow;
    arrow.style.lineStart = MarkupLineEnding::closedArrow;
    s = AnnotationSerializer::spec(arrow, std::nullopt);
    // An ending that was chosen is kept; the closed arrow only fills in for none.
    EXPECT_EQ(s.endEnding, QStringLiteral("OpenArrow"));
    EXPECT_EQ(s.startEnding, QStringLiteral("ClosedArrow"));
}

TEST(AnnotationSerializerWrite, HighlightQuadsAndZeroWidth) {
    Markup m = sampleMarkup(MarkupKind::highlight);
    // A nonzero style width, to show that the zero written does not come from the sample.
    m.style.lineWidth = 9;
    m.geometry = MarkupGeometry::Quads{{{10, 20, 30, 5}}};
    const AnnotationSpec s = AnnotationSerializer::spec(m, std::nullopt);
    EXPECT_EQ(s.lineWidth, 0.0);
    // The box reaches 10 + 30 = 40 and 20 + 5 = 25; the two upper corners come first.
    EXPECT_EQ(s.quadPoints, (QList<Vec2>{{10, 25}, {40, 25}, {10, 20}, {40, 20}}));
}

// The measurement comes first on a line of its own and the trimmed comments follow. The reader
// relies on this layout when it drops the first line of a measuring kind.
TEST(AnnotationSerializerWrite, DisplayedContentsJoinMeasurementAndTrimmedComments) {
    Markup length = sampleMarkup(MarkupKind::length);
    length.comments = QStringLiteral("  check\n");
    EXPECT_EQ(AnnotationSerializer::displayedContents(length), QStringLiteral("100.00 pt\ncheck"));
    length.comments = QString();
    EXPECT_EQ(AnnotationSerializer::displayedContents(length), QStringLiteral("100.00 pt"));
    // An empty measurement still leaves its line break. Without it the reader would take "note"
    // for the measurement and drop it.
    length.measurement->display = QString();
    length.comments = QStringLiteral("note");
    EXPECT_EQ(AnnotationSerializer::displayedContents(length), QStringLiteral("\nnote"));

    Markup rectangle = sampleMarkup(MarkupKind::rectangle);
    EXPECT_EQ(AnnotationSerializer::displayedContents(rectangle), QString());
    rectangle.comments = QStringLiteral("\t Fix \n");
    EXPECT_EQ(AnnotationSerializer::displayedContents(rectangle), QStringLiteral("Fix"));

    // Text kinds show their own text untouched.
    Markup text = sampleMarkup(MarkupKind::textBox);
    text.geometry = MarkupGeometry::Text{{0, 0, 50, 20}, QStringLiteral("  spaced \n"), std::nullopt};
    text.comments = QStringLiteral("hidden");
    // Neither the blanks nor the line break are trimmed, and the comments do not show.
    EXPECT_EQ(AnnotationSerializer::displayedContents(text), QStringLiteral("  spaced \n"));
}

// Shows the visible text, the marker and the payload in the order in which they are joined into
// one string.
TEST(AnnotationSerializerWrite, JoinedContentsShowTextMarkerAndPayload) {
    Markup m = sampleMarkup(MarkupKind::length);
    m.comments = QStringLiteral("check");
    const AnnotationSpec s = AnnotationSerializer::spec(m, std::nullopt);
    const QString joined = ContentsMarkers::join(s.contents, s.payloadJSON);
    EXPECT_TRUE(joined.startsWith(QString::fromUtf8("100.00 pt\ncheck\n\xEF\xBF\xBCKestrin:\n{\"kind\":\"markup\",\"markup\":{")));
    // Skips the 9 characters of "Kestrin:" and its line feed. What follows must be a single line
    // of JSON.
    EXPECT_FALSE(joined.mid(joined.indexOf(QStringLiteral("Kestrin:\n")) + 9).contains(QLatin1Char('\n')));
}

TEST(AnnotationSerializerWrite, PayloadEscapesSlashesAndOmitsAbsentMembers) {
    Markup m = sampleMarkup(MarkupKind::rectangle);
    m.comments = QStringLiteral("see A/101");
    const AnnotationSpec s = AnnotationSerializer::spec(m, std::nullopt);
    // The slash is escaped as \/ in the JSON text; decoding below returns it as a plain slash.
    EXPECT_TRUE(s.payloadJSON.contains(QStringLiteral(R"("comments":"see A\/101")")));
    EXPECT_FALSE(s.payloadJSON.contains(QStringLiteral("\"measurement\"")));
    EXPECT_EQ(OstrelJSON::decode<OstrelPayload>(s.payloadJSON)->markup->comments, QStringLiteral("see A/101"));
}

TEST(AnnotationSerializerWrite, UnencodableMarkupStillGetsARecordWithEmptyPayload) {
    Markup m = sampleMarkup(MarkupKind::rectangle);
    // JSON has no number for NaN, so this markup cannot be encoded.
    m.rotationDegrees = std::numeric_limits<double>::quiet_NaN();
    const AnnotationSpec s = AnnotationSerializer::spec(m, std::nullopt);
    // The record is still written and can be drawn. On reading, an empty object counts as no
    // payload and the standard keys are used.
    EXPECT_EQ(s.payloadJSON, QStringLiteral("{}"));
    EXPECT_EQ(s.subtype, QStringLiteral("Square"));
}

// Covers a markup whose kind and geometry disagree. The record must still be written, with no
// points taken from a geometry of the wrong type.
TEST(AnnotationSerializerWrite, KindWithoutItsGeometryKeepsBaseGeometryFields) {
    Markup pen = sampleMarkup(MarkupKind::pen);
    pen.geometry = MarkupGeometry::Rectangle{{0, 0, 10, 10}};
    const AnnotationSpec p = AnnotationSerializer::spec(pen, std::nullopt);
    // A pen without strokes falls back to a Square with an empty ink list.
    EXPECT_EQ(p.subtype, QStringLiteral("Square"));
    EXPECT_TRUE(p.inkList.isEmpty());

    Markup cumulus = sampleMarkup(MarkupKind::cumulus);
    cumulus.geometry = MarkupGeometry::Path{{{0, 0}, {10, 0}, {10, 10}}, true};
    const AnnotationSpec c = AnnotationSerializer::spec(cumulus, std::nullopt);
    // Intent and cloudy border follow from the kind alone, while vertices, leader and font need
    // the cumulus geometry and are left out.
    EXPECT_EQ(c.intent, QStringLiteral("PolygonCloud"));
    EXPECT_TRUE(c.cloudy);
    EXPECT_TRUE(c.vertices.isEmpty());
    EXPECT_TRUE(c.callout.isEmpty());
    EXPECT_FALSE(c.fontName.has_value());
}

TEST(AnnotationSerializerWrite, ScaleStoreRecord) {
    const QDateTime date(QDate(2024, 3, 5), QTime(9, 15, 2), Qt::UTC);
    PageScale other = footScale();
    other.label = QStringLiteral("other");
    // Page 3 is listed first on purpose: the entries must come out in page order, whatever the
    // order they were given in.
    const AnnotationSpec s = AnnotationSerializer::scaleStoreSpec({{3, footScale()}, {0, other}}, date);
    EXPECT_EQ(s.name, QStringLiteral("Kestrin.ScaleStore"));
    // Name and subject carry the same marker; the reader refuses such records as markups even
    // without a payload.
    EXPECT_EQ(s.subject, QStringLiteral("Kestrin.ScaleStore"));
    EXPECT_EQ(s.subtype, QStringLiteral("Text"));
    // With the opacity of 0 and the hidden flag 2 checked below, this small note on the page is
    // not meant to be seen.
    EXPECT_EQ(s.rect, (Rect2{0, 0, 8, 8}));
    EXPECT_FALSE(s.stroke.has_value());
    EXPECT_FALSE(s.fill.has_value());
    EXPECT_EQ(s.opacity, 0.0);
    EXPECT_EQ(s.lineWidth, 0.0);
    EXPECT_EQ(s.contents, QString());
    EXPECT_EQ(s.author, QStringLiteral("Kestrin"));
    // One date argument fills both the creation and the modification date.
    EXPECT_EQ(s.creationDatePDF, QStringLiteral("D:20240305091502Z"));
    EXPECT_EQ(s.modificationDatePDF, QStringLiteral("D:20240305091502Z"));
    EXPECT_EQ(s.flags, 2);
    EXPECT_EQ(s.startEnding, QStringLiteral("None"));
    EXPECT_EQ(s.endEnding, QStringLiteral("None"));
    EXPECT_FALSE(s.cloudy);
    EXPECT_TRUE(s.payloadJSON.startsWith(QStringLiteral(R"({"kind":"scaleStore","scales":[{"page":0,)")));
    // Looks for positions in the text, since a decoded map would be sorted by page anyway and hide
    // a wrong order.
    EXPECT_LT(s.payloadJSON.indexOf(QStringLiteral("\"page\":0")), s.payloadJSON.indexOf(QStringLiteral("\"page\":3")));
    EXPECT_TRUE(s.payloadJSON.endsWith(QStringLiteral(R"(],"version":1})")));

    const AnnotationSpec empty = AnnotationSerializer::scaleStoreSpec({}, date);
    // Without scales the list is written empty and not left out, so the record can still be told
    // from one without a store.
    EXPECT_EQ(empty.payloadJSON, QStringLiteral(R"({"kind":"scaleStore","scales":[],"version":1})"));
}
