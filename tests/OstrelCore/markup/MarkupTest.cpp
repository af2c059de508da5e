/*
 * Checks that a markup survives the trip to JSON text and back, and which inputs are refused on
 * the way in. Samples of every kind cover the round trip, while minimalObject gives the refusal
 * tests a valid object in which they alter one member at a time, so a failure can be put down to
 * that member. Further tests fix the exact text, the measurement's own JSON, the meaning of
 * equality and when a markup counts as cloudy.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"
#include "markup/Markup.h"
#include "support/Json.h"

#include <cmath>

using namespace ostrel;

namespace {

// Goes through text, not just a QJsonObject, so number formatting and string escapes are tested
// too. Unparsable text and a refused markup both give nullopt.
std::optional<Markup> decode(const QByteArray& text) {
    const std::optional<QJsonValue> value = json::parse(text);
    return value ? Markup::fromJson(*value) : std::nullopt;
}

// The nine required members of a minimal markup.
QJsonObject minimalObject() {
    // The two dates name the same instant, 10:20:30 UTC, one of them written with a +01:00 offset.
    // The style holds nothing but its stroke, the one member it requires.
    return QJsonObject{
        {QStringLiteral("id"), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")},
        {QStringLiteral("kind"), QStringLiteral("rectangle")},
        {QStringLiteral("pageIndex"), 1},
        {QStringLiteral("author"), QStringLiteral("Ana")},
        {QStringLiteral("createdAt"), QStringLiteral("2024-03-05T10:20:30Z")},
        {QStringLiteral("modifiedAt"), QStringLiteral("2024-03-05T11:20:30+01:00")},
        {QStringLiteral("subject"), QStringLiteral("Rectangle")},
        {QStringLiteral("style"), QJsonObject{{QStringLiteral("stroke"), RGBA::red.toJson()}}},
        {QStringLiteral("geometry"), MarkupGeometry(MarkupGeometry::Rectangle{{0, 0, 10, 10}}).toJson()},
    };
}

} // namespace

TEST(Markup, EveryKindRoundTripsThroughJsonText) {
    QList<Markup> markups = samples::sampleMarkupsOfEveryKind();
    // Must stop the test on a mismatch, since the lines below index into the list by fixed
    // positions.
    ASSERT_EQ(markups.size(), 16);
    // Spread the optional fields over the samples so each is exercised set and unset.
    markups[2].comments = QStringLiteral("Check with structural / MEP");
    markups[3].status = MarkupStatus::rejected;
    markups[5].isLocked = true;
    markups[6].layerName = QStringLiteral("Review 1");
    // Negative and with a fraction that binary floating point holds exactly.
    markups[7].rotationDegrees = -33.25;
    // None of these four values is exact in binary, so equality after the trip needs enough digits
    // in the text to restore the same double.
    markups[9].style.fill = RGBA{0.1, 0.2, 0.3, 0.4};
    // Position 12 has to be a measuring kind, because its measurement is dereferenced without a
    // check.
    markups[12].measurement->unit = LinearUnit::foot;
    for (const Markup& markup : markups) {
        const std::optional<QByteArray> text = json::encode(markup.toJson());
        ASSERT_TRUE(text);
        // The member is left out when there is no measurement; the quotes in the search text keep
        // it from matching part of another word.
        EXPECT_EQ(text->contains("\"measurement\""), markup.measurement.has_value());
        EXPECT_EQ(decode(*text), markup) << text->constData();
    }
}

// Each field is set by hand here so that the expected text depends on no sample helper.
TEST(Markup, ExactJsonTextOfASmallMarkup) {
    Markup m;
    m.id = QUuid(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    m.kind = MarkupKind::line;
    m.pageIndex = 2;
    m.author = QStringLiteral("Ana");
    // The 750 milliseconds are there to be lost: the JSON date form holds whole seconds.
    m.createdAt = QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30, 750), Qt::UTC);
    // 12:00 at one hour ahead of UTC, which is written as 11:00:00Z.
    m.modifiedAt = QDateTime(QDate(2024, 3, 5), QTime(12, 0, 0), Qt::OffsetFromUTC, 3600);
    m.subject = QStringLiteral("Line");
    m.comments = QStringLiteral("see A/101");
    m.style = MarkupStyle::standard(MarkupKind::line);
    m.geometry = MarkupGeometry::Line{{0, 0}, {10, 5.5}};
    // The id is written in capitals without braces, and the slash in the comments is escaped as
    // \/. Empty texts, false and zero are still written, while the absent fill and measurement are
    // not.
    EXPECT_EQ(json::encode(m.toJson()),
              QByteArray(R"({"author":"Ana","comments":"see A\/101","createdAt":"2024-03-05T10:20:30Z",)"
                         R"("geometry":{"end":{"x":10,"y":5.5},"start":{"x":0,"y":0},"type":"line"},)"
                         R"("id":"0F8FAD5B-D9CB-469F-A165-70867728950E","isLocked":false,"kind":"line",)"
                         R"("layerName":"","modifiedAt":"2024-03-05T11:00:00Z","pageIndex":2,"rotationDegrees":0,)"
                         R"("status":"none","style":{"cloudIntensity":2,"cloudInverted":false,)"
                         R"("fontColor":{"a":1,"b":0.15,"g":0.15,"r":0.86},"fontName":"Helvetica","fontSize":14,)"
                         R"("lineEnd":"none","lineStart":"none","lineWidth":2,"opacity":1,"pattern":"solid",)"
                         R"("stroke":{"a":1,"b":0.15,"g":0.15,"r":0.86},"textAlignment":"left"},"subject":"Line"})"));

    // The fraction of a second is dropped, so that date reads back earlier.
    const std::optional<Markup> back = decode(*json::encode(m.toJson()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->createdAt, QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC));
    // QDateTime compares instants, so 11:00 UTC equals the original 12:00 at +01:00 although the
    // offset is not kept.
    EXPECT_EQ(back->modifiedAt, m.modifiedAt);
    EXPECT_NE(*back, m);
}

TEST(Markup, OptionalMembersMissingOrNullTakeTheirDefaults) {
    const std::optional<Markup> minimal = Markup::fromJson(minimalObject());
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->id.toString(QUuid::WithoutBraces), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(minimal->pageIndex, 1);
    // 11:20:30+01:00 is read as an instant, so the offset comes off and gives 10:20:30 UTC.
    EXPECT_EQ(minimal->modifiedAt, QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC));
    EXPECT_EQ(minimal->comments, QString());
    EXPECT_EQ(minimal->status, MarkupStatus::none);
    EXPECT_FALSE(minimal->measurement);
    EXPECT_FALSE(minimal->isLocked);
    EXPECT_EQ(minimal->layerName, QString());
    EXPECT_EQ(minimal->rotationDegrees, 0.0);

    QJsonObject nulls = minimalObject();
    for (const char* key : {"comments", "status", "measurement", "isLocked", "layerName", "rotationDegrees"}) {
        // Null must act like a missing member for each optional field, so the result has to equal
        // the minimal markup.
        nulls.insert(QLatin1String(key), QJsonValue::Null);
    }
    nulls.insert(QStringLiteral("somethingNew"), QStringLiteral("ignored"));
    EXPECT_EQ(Markup::fromJson(nulls), minimal);
}

TEST(Markup, RequiredMembersMissingNullOrWrongFailTheWholeMarkup) {
    for (const char* key : {"id", "kind", "pageIndex", "author", "createdAt", "modifiedAt", "subject", "style",
                            "geometry"}) {
        // A fresh object on each pass keeps the failures independent; otherwise the first removed
        // member would explain all later ones.
        QJsonObject missing = minimalObject();
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(Markup::fromJson(missing)) << "missing " << key;
        QJsonObject null = minimalObject();
        null.insert(QLatin1String(key), QJsonValue::Null);
        EXPECT_FALSE(Markup::fromJson(null)) << "null " << key;
    }
    // Each row breaks one member. A UUID in braces, a date with a fraction or given as a number,
    // and a page index that is not whole are refused, as is 4294967296, which is 2 to the 32nd and
    // too large for a 32-bit int. Optional members may be absent or null, but a wrong type or an
    // unknown case name fails the whole markup, and so does a fault inside the style, geometry or
    // measurement.
    const std::pair<const char*, QJsonValue> wrong[] = {
        {"id", QStringLiteral("not-a-uuid")},
        {"id", QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}")},
        {"kind", QStringLiteral("Rectangle")},
        {"kind", 6},
        {"pageIndex", 1.5},
        {"pageIndex", QStringLiteral("1")},
        {"pageIndex", 4294967296.0},
        {"author", 7},
        {"createdAt", QStringLiteral("2024-03-05T10:20:30.5Z")},
        {"createdAt", 1709634030},
        {"subject", true},
        {"status", QStringLiteral("Accepted")},
        {"status", 1},
        {"comments", QJsonArray{}},
        {"isLocked", QStringLiteral("true")},
        {"layerName", 0},
        {"rotationDegrees", QStringLiteral("90")},
        {"measurement", QJsonObject{{QStringLiteral("kind"), QStringLiteral("length")}}},
        {"style", QJsonObject{{QStringLiteral("stroke"), RGBA::red.toJson()}, {QStringLiteral("pattern"), QStringLiteral("wavy")}}},
        {"geometry", QJsonObject{{QStringLiteral("type"), QStringLiteral("square")}}},
    };
    for (const auto& [key, value] : wrong) {
        QJsonObject object = minimalObject();
        // insert replaces the value under an existing key, so the object still has one member of
        // that name.
        object.insert(QLatin1String(key), value);
        EXPECT_FALSE(Markup::fromJson(object)) << key;
    }
    // The counterpart of the "Accepted" row above: the same word in its exact case name is taken.
    QJsonObject accepted = minimalObject();
    accepted.insert(QStringLiteral("status"), QStringLiteral("accepted"));
    EXPECT_EQ(Markup::fromJson(accepted)->status, MarkupStatus::accepted);
    // An array is refused even if its one element is a valid markup.
    EXPECT_FALSE(Markup::fromJson(QJsonArray{minimalObject()}));
}

TEST(Markup, MeasurementJsonLeavesOutAnAbsentUnit) {
    // The page quantity and the world value are stored separately and neither is worked out from
    // the other on reading.
    MeasurementValue withUnit{MeasurementKind::area, 324, 1, LinearUnit::foot, true, QStringLiteral("1.00 SF")};
    EXPECT_EQ(json::encode(withUnit.toJson()),
              QByteArray(R"({"display":"1.00 SF","isCalibrated":true,"kind":"area","pdfQuantity":324,"unit":"foot","worldValue":1})"));
    EXPECT_EQ(MeasurementValue::fromJson(withUnit.toJson()), withUnit);
    const MeasurementValue noUnit{MeasurementKind::count, 7, 7, std::nullopt, true, QStringLiteral("7")};
    EXPECT_FALSE(noUnit.toJson().contains(u"unit"));
    EXPECT_EQ(MeasurementValue::fromJson(noUnit.toJson()), noUnit);

    // In order: an unknown kind, an unknown unit, a missing world value, a display that is no text
    // and a null flag. Unlike the unit, isCalibrated may not be null.
    for (const char* bad : {
             R"({"display":"7","isCalibrated":true,"kind":"volume","pdfQuantity":7,"worldValue":7})",
             R"({"display":"7","isCalibrated":true,"kind":"count","pdfQuantity":7,"worldValue":7,"unit":"yard"})",
             R"({"display":"7","isCalibrated":true,"kind":"count","pdfQuantity":7})",
             R"({"display":7,"isCalibrated":true,"kind":"count","pdfQuantity":7,"worldValue":7})",
             R"({"display":"7","isCalibrated":null,"kind":"count","pdfQuantity":7,"worldValue":7})",
         }) {
        EXPECT_FALSE(MeasurementValue::fromJson(*json::parse(bad))) << bad;
    }
    // A null unit reads the same as a missing one.
    EXPECT_EQ(MeasurementValue::fromJson(*json::parse(
                  R"({"display":"7","isCalibrated":true,"kind":"count","pdfQuantity":7,"worldValue":7,"unit":null})")),
              noUnit);
}

TEST(Markup, EqualityIsExactForNumbersAndCanonicalForTexts) {
    const Markup a = samples::sampleMarkup(MarkupKind::textBox);
    Markup b = a;
    // Far below anything visible, yet the markups differ: numbers are compared without a
    // tolerance.
    b.rotationDegrees = 1e-12;
    EXPECT_NE(a, b);

    b = a;
    // An e with a combining accent here and a single é below are the same text in canonical form.
    // Both still differ from the sample's author, who has a plain e.
    b.author = QString::fromUtf8("Ana Revie\u0301wer");
    Markup c = a;
    c.author = QString::fromUtf8("Ana Revi\u00e9wer");
    EXPECT_EQ(b, c);
    EXPECT_NE(a, b);

    b = a;
    // A text box sample has no measurement, and even a default one is not the same as none.
    b.measurement = MeasurementValue{};
    EXPECT_NE(a, b);
    b = a;
    b.modifiedAt = b.modifiedAt.addSecs(1);
    EXPECT_NE(a, b);
    b = a;
    b.id = QUuid::createUuid();
    EXPECT_NE(a, b);
}

// Either reason is enough by itself: a rectangle turns cloudy through its pattern, while cloud and
// cumulus stay cloudy with a solid or dashed one.
TEST(Markup, IsCloudyByKindOrPattern) {
    Markup rect = samples::sampleMarkup(MarkupKind::rectangle);
    EXPECT_FALSE(rect.isCloudy());
    rect.style.pattern = MarkupStrokePattern::cloud;
    EXPECT_TRUE(rect.isCloudy());
    Markup cloud = samples::sampleMarkup(MarkupKind::cloud);
    cloud.style.pattern = MarkupStrokePattern::solid;
    EXPECT_TRUE(cloud.isCloudy());
    Markup cumulus = samples::sampleMarkup(MarkupKind::cumulus);
    cumulus.style.pattern = MarkupStrokePattern::dashed;
    EXPECT_TRUE(cumulus.isCloudy());
}
