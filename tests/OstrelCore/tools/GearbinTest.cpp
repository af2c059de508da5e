/*
 * Checks tool presets from three sides: the built-in list, its JSON form and presets captured from
 * a markup. The built-in list also serves as the fixture: the JSON tests encode it and read it
 * back, and the list test derives a longer and a shorter set from it. Dates are passed in, so a
 * captured preset is predictable apart from its fresh id.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"

#include "tools/Gearbin.h"
#include "tools/GearbinTool.h"
#include "support/Json.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace ostrel;
using namespace ostrel::samples;

namespace {

// Creation date shared by the built-in presets; in JSON the same instant reads
// 1970-01-01T00:00:00Z.
QDateTime epoch() {
    return QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
}

// Replaces just the two colours that the generated name of a rectangle depends on. A fill of
// nullopt leaves the stroke as the only source for the colour word.
Markup rectangleWith(RGBA stroke, std::optional<RGBA> fill) {
    Markup m = sampleMarkup(MarkupKind::rectangle);
    m.style.stroke = stroke;
    m.style.fill = fill;
    return m;
}

} // namespace

// Names, ids and subjects are spelled out as literals instead of being taken from the code under
// test, so a renamed, renumbered or reordered preset fails here.
TEST(GearbinDefaults, NineFixedPresetsInOrder) {
    struct Row {
        const char* name;
        MarkupKind kind;
        const char* id;
        const char* subject;
    };
    const Row rows[] = {
        {"Red Pen", MarkupKind::pen, "10000000-0000-0000-0000-000000000001", "Pen"},
        {"Yellow Highlight", MarkupKind::highlight, "10000000-0000-0000-0000-000000000002", "Highlight"},
        {"Red Text", MarkupKind::textBox, "10000000-0000-0000-0000-000000000003", "Text Box"},
        {"Red Callout", MarkupKind::callout, "10000000-0000-0000-0000-000000000004", "Callout"},
        {"Red Cloud", MarkupKind::cloud, "10000000-0000-0000-0000-000000000005", "Cloud"},
        {"Red Rectangle", MarkupKind::rectangle, "10000000-0000-0000-0000-000000000006", "Rectangle"},
        {"Length", MarkupKind::length, "10000000-0000-0000-0000-000000000007", "Length"},
        {"Area", MarkupKind::area, "10000000-0000-0000-0000-000000000008", "Area"},
        {"Count", MarkupKind::count, "10000000-0000-0000-0000-000000000009", "Count"},
    };
    const Gearbin& defaults = Gearbin::defaults();
    // Must stop the test on a mismatch: the loop indexes rows by the position in defaults, and a
    // tenth tool would read past the table.
    ASSERT_EQ(defaults.tools.size(), 9);
    for (qsizetype i = 0; i < defaults.tools.size(); ++i) {
        const GearbinTool& t = defaults.tools[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(t.name, QString::fromUtf8(rows[i].name));
        EXPECT_EQ(t.kind, rows[i].kind);
        EXPECT_EQ(json::formatUuid(t.id), QString::fromUtf8(rows[i].id));
        EXPECT_EQ(t.subject, QString::fromUtf8(rows[i].subject));
        EXPECT_EQ(t.style, MarkupStyle::standard(rows[i].kind));
        EXPECT_EQ(t.createdAt, epoch());
    }
    EXPECT_EQ(Gearbin::defaults(), defaults);
}

TEST(GearbinJson, DefaultsRoundTripWithFixedIdsAndEpochDates) {
    const std::optional<QByteArray> text = json::encode(Gearbin::defaults().toJson());
    ASSERT_TRUE(text);
    // Read with Qt's own parser, so the written text is judged independently of json::parse, which
    // takes its turn further down.
    const QJsonArray tools = QJsonDocument::fromJson(*text).object().value(u"tools").toArray();
    ASSERT_EQ(tools.size(), 9);
    for (qsizetype i = 0; i < tools.size(); ++i) {
        const QJsonObject o = tools[i].toObject();
        EXPECT_EQ(o.value(u"createdAt").toString(), QStringLiteral("1970-01-01T00:00:00Z"));
        EXPECT_EQ(o.value(u"id").toString(), json::formatUuid(Gearbin::defaults().tools[i].id));
        // QJsonObject returns its keys sorted, so this proves which members exist, with none
        // extra, but not the order in which they were written. The prefix check below covers the
        // order.
        EXPECT_EQ(o.keys(), (QStringList{"createdAt", "id", "kind", "name", "style", "subject"}));
    }
    // Pins the text itself: no white space between tokens, members in alphabetical order and the
    // pen preset first.
    EXPECT_TRUE(text->startsWith(R"({"tools":[{"createdAt":"1970-01-01T00:00:00Z","id":"10000000-0000-0000-0000-000000000001","kind":"pen","name":"Red Pen",)"));

    const std::optional<QJsonValue> parsed = json::parse(*text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Gearbin::fromJson(*parsed), Gearbin::defaults());
}

// Gives many style members explicit values, so that one dropped by the writer or the reader shows
// in the final comparison. The intensity 0.75 is exact in binary, and the slash in the subject is
// a character JSON permits both plain and escaped.
TEST(GearbinJson, CapturedPresetWithFullStyleRoundTrips) {
    Markup m = sampleMarkup(MarkupKind::arrow);
    m.style.fill = RGBA::green;
    m.style.lineStart = MarkupLineEnding::openArrow;
    m.style.fontName = QStringLiteral("Courier-Bold");
    m.style.pattern = MarkupStrokePattern::cloud;
    m.style.cloudIntensity = 0.75;
    m.style.cloudInverted = true;
    m.subject = QStringLiteral("Flow / direction");
    const Gearbin gearbin = Gearbin::defaults().adding(
        GearbinTool::captured(m, QStringLiteral("Flow"), sampleDate(7)));
    const std::optional<QJsonValue> parsed = json::parse(json::encode(gearbin.toJson()).value());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Gearbin::fromJson(*parsed), gearbin);
}

// The intact tool always comes first and the altered one second, so a failed read shows that one
// bad entry also gives up the good one before it.
TEST(GearbinJson, OneBadToolFailsTheWholeFile) {
    const QJsonObject good = Gearbin::defaults().tools[0].toJson();
    const auto withTool = [&](const QJsonObject& tool) {
        return QJsonObject{{"tools", QJsonArray{good, tool}}};
    };
    // Control case: the same tool twice is accepted, so duplicate ids are no error and the
    // failures below stem from the altered member alone.
    ASSERT_TRUE(Gearbin::fromJson(withTool(good)));

    const char* required[] = {"id", "name", "kind", "style", "subject", "createdAt"};
    for (const char* member : required) {
        SCOPED_TRACE(member);
        // Starts from a fresh copy each round, so exactly one member is missing at a time.
        QJsonObject tool = good;
        tool.remove(QString::fromUtf8(member));
        EXPECT_FALSE(Gearbin::fromJson(withTool(tool)));
    }
    // Each row breaks its member differently: text that is no UUID, a style with too few members,
    // a date with fractional seconds, and a number where text belongs.
    const std::pair<const char*, QJsonValue> invalid[] = {
        {"id", "not-a-uuid"},
        {"style", QJsonObject{{"lineWidth", 2}}},
        {"createdAt", "1970-01-01T00:00:00.5Z"},
        {"subject", 7},
    };
    for (const auto& [member, value] : invalid) {
        SCOPED_TRACE(member);
        QJsonObject tool = good;
        tool.insert(QString::fromUtf8(member), value);
        EXPECT_FALSE(Gearbin::fromJson(withTool(tool)));
    }
    // A missing tools list is a failure, not an empty set.
    EXPECT_FALSE(Gearbin::fromJson(QJsonObject{}));

    // A kind this version does not know (a newer one may write it) is set aside, not a fault.
    QJsonObject newer = good;
    // Kinds are matched by exact case: the pen preset writes "pen", so "Pen" counts as unknown.
    // One tool remains, and the other object is kept unchanged in unknownKinds.
    newer.insert("kind", "Pen");
    const std::optional<Gearbin> withNewer = Gearbin::fromJson(withTool(newer));
    ASSERT_TRUE(withNewer);
    EXPECT_EQ(withNewer->tools.size(), 1);
    EXPECT_EQ(withNewer->unknownKinds, QJsonArray{newer});

    // An unknown member, unlike an unknown kind, does not set the tool aside: it is dropped, and
    // both entries equal the built-in pen.
    QJsonObject extra = good;
    extra.insert("note", "ignored");
    const std::optional<Gearbin> read = Gearbin::fromJson(withTool(extra));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tools, (QList<GearbinTool>{Gearbin::defaults().tools[0], Gearbin::defaults().tools[0]}));
}

// Trimming comes before the test for emptiness, so a name of nothing but white space gets the
// generated one, just as nullopt does.
TEST(GearbinTool, CapturedNameIsTrimmedOrGenerated) {
    const Markup m = sampleMarkup(MarkupKind::rectangle);
    EXPECT_EQ(GearbinTool::captured(m, QStringLiteral("  Site walk \n"), sampleDate(7)).name, QStringLiteral("Site walk"));
    EXPECT_EQ(GearbinTool::captured(m, QStringLiteral(" \t "), sampleDate(7)).name, QStringLiteral("Red Rectangle"));
    EXPECT_EQ(GearbinTool::captured(m, std::nullopt, sampleDate(7)).name, QStringLiteral("Red Rectangle"));
}

// Two captures of one markup at one date must still differ in id, and neither may reuse the id of
// the markup.
TEST(GearbinTool, CapturedCopiesKindStyleSubjectWithFreshId) {
    Markup m = sampleMarkup(MarkupKind::callout);
    m.subject = QStringLiteral("RFI 12");
    m.style.textAlignment = MarkupTextAlignment::right;
    const GearbinTool a = GearbinTool::captured(m, std::nullopt, sampleDate(8));
    const GearbinTool b = GearbinTool::captured(m, std::nullopt, sampleDate(8));
    EXPECT_EQ(a.kind, MarkupKind::callout);
    EXPECT_EQ(a.style, m.style);
    EXPECT_EQ(a.subject, QStringLiteral("RFI 12"));
    EXPECT_EQ(a.createdAt, sampleDate(8));
    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.id, m.id);
    EXPECT_EQ(a.name, b.name);
}

TEST(GearbinTool, GeneratedNameColourWord) {
    Markup greenHighlight = sampleMarkup(MarkupKind::highlight);
    greenHighlight.style.fill = RGBA::green;
    greenHighlight.style.stroke = RGBA::red;
    Markup redArea = sampleMarkup(MarkupKind::area);
    redArea.style.stroke = RGBA::red;

    // Highlight and area keep a fixed word whatever their colours. For a rectangle the stroke is
    // asked first, then the fill, and "Custom" is left if neither has a word: green stroke with
    // red fill gives Red, blue stroke with red fill gives Blue. Red at half alpha no longer counts
    // as red.
    const std::pair<Markup, const char*> cases[] = {
        {greenHighlight, "Yellow Highlight"},
        {redArea, "Blue Area"},
        {rectangleWith(RGBA::red, std::nullopt), "Red Rectangle"},
        {rectangleWith(RGBA::red.withAlpha(0.5), std::nullopt), "Custom Rectangle"},
        {rectangleWith(RGBA::green, RGBA::red), "Red Rectangle"},
        {rectangleWith(RGBA::green, RGBA::red.withAlpha(0.5)), "Custom Rectangle"},
        {rectangleWith(RGBA::blue, RGBA::red), "Blue Rectangle"},
        {rectangleWith(RGBA::black, std::nullopt), "Custom Rectangle"},
        {sampleMarkup(MarkupKind::count), "Red Count"},
    };
    for (const auto& [markup, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(GearbinTool::captured(markup, std::nullopt, sampleDate(7)).name, QString::fromUtf8(expected));
    }
}

// Adding appends without looking for an equal id, and removing drops every tool with the id: 9 + 1
// = 10, then 10 - 2 = 8.
TEST(Gearbin, AddingAndRemovingKeepOrderAndDuplicates) {
    const Gearbin& defaults = Gearbin::defaults();
    const GearbinTool second = defaults.tools[1];

    const Gearbin doubled = defaults.adding(second);
    ASSERT_EQ(doubled.tools.size(), 10);
    EXPECT_EQ(doubled.tools.last(), second);

    const Gearbin removed = doubled.removing(second.id);
    ASSERT_EQ(removed.tools.size(), 8);
    for (const GearbinTool& t : removed.tools) {
        EXPECT_NE(t.id, second.id);
    }
    EXPECT_EQ(removed.tools[0], defaults.tools[0]);
    // With index 1 gone, the former third tool moves up into its place.
    EXPECT_EQ(removed.tools[1], defaults.tools[2]);

    // An id that no tool has leaves the set equal. The shared defaults still hold nine, since
    // adding and removing return new sets.
    EXPECT_EQ(defaults.removing(QUuid::createUuid()), defaults);
    EXPECT_EQ(defaults.tools.size(), 9);
}
