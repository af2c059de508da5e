/*
 * Pins down the names, font rules, defaults and JSON form of markup styles and of the enums they
 * use. The enum tests check conversions between cases and texts, which the style's JSON relies on;
 * the font tests check the family and face rules that the bold and italic toggles show in
 * fontName. The style tests then go from construction through equality to decoding and encoding.
 * Construction limits values, while assignment and decoding keep them as given. decodeStyle is the
 * shared way from JSON text to a style.
 */
#include <gtest/gtest.h>

#include "markup/FontFace.h"
#include "markup/MarkupKind.h"
#include "markup/MarkupLineEnding.h"
#include "markup/MarkupStatus.h"
#include "markup/MarkupStrokePattern.h"
#include "markup/MarkupStyle.h"
#include "markup/MarkupTextAlignment.h"
#include "support/Json.h"

#include <limits>

using namespace ostrel;

// The size, first and last case are fixed here so that an added, removed or moved kind shows up,
// since the loops below would simply follow the changed list.
TEST(MarkupEnums, CaseNamesRoundTripExactly) {
    EXPECT_EQ(allCases<MarkupKind>().size(), 16u);
    EXPECT_EQ(allCases<MarkupKind>().front(), MarkupKind::pen);
    EXPECT_EQ(allCases<MarkupKind>().back(), MarkupKind::count);
    for (MarkupKind k : allCases<MarkupKind>()) {
        // fromName gives an optional, so this comparison fails both for an unknown name and for a
        // name that leads to another case.
        EXPECT_EQ(fromName<MarkupKind>(name(k)), k);
    }
    for (MarkupStatus s : allCases<MarkupStatus>()) {
        EXPECT_EQ(fromName<MarkupStatus>(name(s)), s);
    }
    for (MarkupStrokePattern p : allCases<MarkupStrokePattern>()) {
        EXPECT_EQ(fromName<MarkupStrokePattern>(name(p)), p);
    }
    for (MarkupLineEnding e : allCases<MarkupLineEnding>()) {
        EXPECT_EQ(fromName<MarkupLineEnding>(name(e)), e);
    }
    for (MarkupTextAlignment a : allCases<MarkupTextAlignment>()) {
        EXPECT_EQ(fromName<MarkupTextAlignment>(name(a)), a);
    }
    EXPECT_EQ(name(MarkupKind::textBox), QStringLiteral("textBox"));
    EXPECT_EQ(fromName<MarkupStatus>(u"accepted"), MarkupStatus::accepted);
    // Names must match exactly: a different capital or an empty text gives no value instead of a
    // fallback case. OpenArrow is the PDF spelling, which lineEndingFromPdfName reads; the case
    // name is openArrow.
    EXPECT_FALSE(fromName<MarkupStatus>(u"Accepted"));
    EXPECT_FALSE(fromName<MarkupKind>(u"TextBox"));
    EXPECT_FALSE(fromName<MarkupKind>(u""));
    EXPECT_FALSE(fromName<MarkupLineEnding>(u"OpenArrow"));
}

TEST(MarkupEnums, KindNamesAndMeasuringKinds) {
    EXPECT_EQ(displayName(MarkupKind::textBox), QStringLiteral("Text Box"));
    EXPECT_EQ(defaultSubject(MarkupKind::polylength), QStringLiteral("Polylength"));
    // Collected in allCases order, so the comparison below checks the order of the measuring kinds
    // as well as which they are.
    QList<MarkupKind> measuring;
    for (MarkupKind k : allCases<MarkupKind>()) {
        if (isMeasurement(k)) {
            measuring.append(k);
        }
    }
    EXPECT_EQ(measuring, (QList<MarkupKind>{MarkupKind::length, MarkupKind::polylength, MarkupKind::area,
                                            MarkupKind::count}));
    EXPECT_EQ(label(MarkupStatus::cancelled), QStringLiteral("Cancelled"));
    EXPECT_EQ(label(MarkupLineEnding::closedArrow), QStringLiteral("Closed Arrow"));
    EXPECT_EQ(label(MarkupTextAlignment::center), QStringLiteral("Center"));
    EXPECT_TRUE(isCloudy(MarkupStrokePattern::cloud));
    EXPECT_FALSE(isCloudy(MarkupStrokePattern::dotted));
}

// PDF names are read leniently at the ends and strictly inside: slashes before or after the name
// are dropped, but letter case counts and a slash in the middle spoils the name. Unlike fromName,
// an unknown text yields the ending none and not an empty optional.
TEST(MarkupEnums, LineEndingFromPdfName) {
    struct Case {
        const char16_t* text;
        MarkupLineEnding ending;
    };
    const Case cases[] = {
        {u"OpenArrow", MarkupLineEnding::openArrow},   {u"/OpenArrow", MarkupLineEnding::openArrow},
        {u"OpenArrow//", MarkupLineEnding::openArrow}, {u"/ClosedArrow", MarkupLineEnding::closedArrow},
        {u"/openarrow", MarkupLineEnding::none},       {u"closedarrow", MarkupLineEnding::none},
        {u"/Square", MarkupLineEnding::none},          {u"", MarkupLineEnding::none},
        {u"///", MarkupLineEnding::none},              {u"Open/Arrow", MarkupLineEnding::none},
    };
    for (const Case& c : cases) {
        // The text is added to the message because a failure inside the loop would otherwise not
        // tell which row it came from.
        EXPECT_EQ(lineEndingFromPdfName(c.text), c.ending) << QString::fromUtf16(c.text).toStdString();
    }
    EXPECT_EQ(pdfName(MarkupLineEnding::openArrow), QStringLiteral("OpenArrow"));
    EXPECT_EQ(pdfName(MarkupLineEnding::none), QStringLiteral("None"));
}

// The suffix is found whatever its case and with or without a hyphen, and one is removed at most:
// Foo-Bold-Bold becomes Foo-Bold. If nothing is left, as with Bold or an empty name, the family is
// Helvetica. Black is not a suffix here, so Arial-Black stays whole, and the Times names end up as
// Times-Roman, which is the regular face's full name.
TEST(FontFace, BaseFamilyRemovesOneFaceSuffix) {
    const std::pair<const char*, const char*> cases[] = {
        {"Courier-BoldOblique", "Courier"}, {"HelveticaBold", "Helvetica"}, {"Bold", "Helvetica"},
        {"", "Helvetica"},                  {"Arial-Black", "Arial-Black"}, {"Times-Bold", "Times-Roman"},
        {"TIMES-italic", "Times-Roman"},    {"Georgia-BOLD", "Georgia"},    {"Foo-Bold-Bold", "Foo-Bold"},
        {"Times-Roman", "Times-Roman"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(FontFace::baseFamily(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
    }
}

// The face already in the name does not add to the flags: Arial-Italic asked for bold without
// italic gives Arial-Bold. Helvetica and Courier call their slanted face Oblique, while Times and
// families outside the base set use Italic. A base family is matched without regard to case and
// returned in its standard spelling, as courier shows.
TEST(FontFace, ResolveGivesBase14FacesOrAppendsSuffixes) {
    EXPECT_EQ(FontFace::resolve(QStringLiteral("Arial"), true, true), QStringLiteral("Arial-BoldItalic"));
    EXPECT_EQ(FontFace::resolve(QStringLiteral("Arial-Italic"), true, false), QStringLiteral("Arial-Bold"));
    EXPECT_EQ(FontFace::resolve(QString(), false, false), QStringLiteral("Helvetica"));
    EXPECT_EQ(FontFace::resolve(QStringLiteral("courier"), false, true), QStringLiteral("Courier-Oblique"));
    EXPECT_EQ(FontFace::resolve(QStringLiteral("Times"), true, true), QStringLiteral("Times-BoldItalic"));
    EXPECT_EQ(FontFace::resolve(QStringLiteral("Helvetica-BoldOblique"), false, false), QStringLiteral("Helvetica"));
}

// Each toggle rewrites fontName for one trait and has to carry the other one over. The name itself
// holds the state here, so setting fontName directly also changes what isBold reports.
TEST(MarkupStyle, BoldAndItalicToggles) {
    MarkupStyle style = MarkupStyle::standard(MarkupKind::textBox);
    style.setBold(true);
    EXPECT_EQ(style.fontName, QStringLiteral("Helvetica-Bold"));
    style.setItalic(true);
    EXPECT_EQ(style.fontName, QStringLiteral("Helvetica-BoldOblique"));
    // Taking bold away must leave the slant: Helvetica-BoldOblique becomes Helvetica-Oblique and
    // not Helvetica.
    style.setBold(false);
    EXPECT_EQ(style.fontName, QStringLiteral("Helvetica-Oblique"));
    EXPECT_TRUE(style.isItalic());
    EXPECT_FALSE(style.isBold());

    // Times has no plain name without a suffix: Roman has to be replaced by Bold, not followed by
    // it.
    style.fontName = QStringLiteral("Times-Roman");
    style.setBold(true);
    EXPECT_EQ(style.fontName, QStringLiteral("Times-Bold"));
    style.setItalic(true);
    EXPECT_EQ(style.fontName, QStringLiteral("Times-BoldItalic"));

    // Heavy weights count as bold when read, even though baseFamily does not strip Black from the
    // name.
    style.fontName = QStringLiteral("Arial-Black");
    EXPECT_TRUE(style.isBold());
    style.fontName = QStringLiteral("Avenir-Heavy");
    EXPECT_TRUE(style.isBold());
}

// The constructor keeps opacity within 0.05 to 1 and cloud intensity within 0 to 2. Values inside
// the ranges, such as 0.4 and 0.7, pass through unchanged.
TEST(MarkupStyle, InitialiserLimitsOpacityAndCloudIntensity) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto make = [](double opacity, double intensity) {
        return MarkupStyle(RGBA::red, std::nullopt, 2, opacity, QStringLiteral("Helvetica"), 14, RGBA::red,
                           MarkupStrokePattern::cloud, MarkupLineEnding::none, MarkupLineEnding::none,
                           MarkupTextAlignment::left, intensity, false);
    };
    EXPECT_EQ(make(0, 7).opacity, 0.05);
    EXPECT_EQ(make(0, 7).cloudIntensity, 2.0);
    // NaN compares false with everything, so a plain pair of comparisons could let it through. It
    // has to end at the lower limit, 0.05 for opacity and 0 for intensity.
    EXPECT_EQ(make(nan, nan).opacity, 0.05);
    EXPECT_EQ(make(nan, nan).cloudIntensity, 0.0);
    EXPECT_EQ(make(3, -1).opacity, 1.0);
    EXPECT_EQ(make(3, -1).cloudIntensity, 0.0);
    EXPECT_EQ(make(0.4, 0.7).opacity, 0.4);
    EXPECT_EQ(make(0.4, 0.7).cloudIntensity, 0.7);
    // Assignment does not limit.
    MarkupStyle style = make(1, 1);
    // 0 is below the constructor's minimum of 0.05, yet it stays, because the field is a plain
    // member.
    style.opacity = 0;
    EXPECT_EQ(style.opacity, 0.0);
}

TEST(MarkupStyle, StandardStyleOfEveryKind) {
    const RGBA red = RGBA::red, white = RGBA::white, black = RGBA::black, blue = RGBA::blue;
    const RGBA clear{0, 0, 0, 0}, yellow{1, 0.92, 0.2, 0.45};
    using P = MarkupStrokePattern;
    using E = MarkupLineEnding;
    // Holds just the fields that differ between kinds; the loop below sets the ones that all kinds
    // share.
    struct Row {
        MarkupKind kind;
        RGBA stroke;
        std::optional<RGBA> fill;
        double lineWidth;
        double fontSize;
        RGBA fontColor;
        P pattern;
        E lineEnd;
    };
    const Row rows[] = {
        {MarkupKind::pen, red, std::nullopt, 2, 14, red, P::solid, E::none},
        {MarkupKind::highlight, clear, yellow, 0, 14, red, P::solid, E::none},
        {MarkupKind::textBox, red, white, 1, 14, black, P::solid, E::none},
        {MarkupKind::callout, red, white, 1.5, 14, black, P::solid, E::none},
        {MarkupKind::cloud, red, std::nullopt, 1.5, 14, red, P::cloud, E::none},
        {MarkupKind::cumulus, red, white, 1.5, 14, black, P::cloud, E::none},
        {MarkupKind::rectangle, red, std::nullopt, 2, 14, red, P::solid, E::none},
        {MarkupKind::ellipse, red, std::nullopt, 2, 14, red, P::solid, E::none},
        {MarkupKind::line, red, std::nullopt, 2, 14, red, P::solid, E::none},
        {MarkupKind::arrow, red, std::nullopt, 2, 14, red, P::solid, E::closedArrow},
        {MarkupKind::polyline, red, std::nullopt, 2, 14, red, P::solid, E::none},
        {MarkupKind::polygon, red, RGBA{0.13, 0.4, 0.85, 0.15}, 2, 14, red, P::solid, E::none},
        {MarkupKind::length, red, std::nullopt, 2, 14, red, P::solid, E::none},
        {MarkupKind::polylength, red, std::nullopt, 2, 14, red, P::solid, E::none},
        {MarkupKind::area, blue, RGBA{0.13, 0.4, 0.85, 0.18}, 1.5, 14, red, P::solid, E::none},
        {MarkupKind::count, white, red, 1.5, 11, RGBA{1, 1, 1, 1}, P::solid, E::none},
    };
    // Stops the test when a kind is added without a row. It compares counts only, so a kind listed
    // twice in place of another would go unnoticed.
    ASSERT_EQ(std::size(rows), allCases<MarkupKind>().size());
    for (const Row& row : rows) {
        // All thirteen fields are assigned, so the expected style does not lean on the default
        // constructor's values.
        MarkupStyle expected;
        expected.stroke = row.stroke;
        expected.fill = row.fill;
        expected.lineWidth = row.lineWidth;
        expected.opacity = 1;
        expected.fontName = QStringLiteral("Helvetica");
        expected.fontSize = row.fontSize;
        expected.fontColor = row.fontColor;
        expected.pattern = row.pattern;
        expected.lineStart = E::none;
        expected.lineEnd = row.lineEnd;
        expected.textAlignment = MarkupTextAlignment::left;
        // Every standard style carries intensity 2, even with a solid pattern. Decoding differs: a
        // style without the member gets 2 for the cloud pattern and 0 for solid.
        expected.cloudIntensity = 2;
        expected.cloudInverted = false;
        EXPECT_EQ(MarkupStyle::standard(row.kind), expected) << name(row.kind).toStdString();
    }
}

// Font names that differ only in how Unicode composes an accent are equal. Everything else is
// compared exactly, including whether a fill is present.
TEST(MarkupStyle, EqualityComparesFontNamesCanonically) {
    MarkupStyle a = MarkupStyle::standard(MarkupKind::textBox);
    MarkupStyle b = a;
    // The first name holds é as one code point and the second as e followed by a combining acute
    // accent. A plain QString comparison would call them different.
    a.fontName = QString::fromUtf8("Caf\u00e9 Sans");
    b.fontName = QString::fromUtf8("Cafe\u0301 Sans");
    EXPECT_EQ(a, b);
    b.fontName = QStringLiteral("Cafe Sans");
    EXPECT_NE(a, b);
    b = a;
    b.fill.reset();
    EXPECT_NE(a, b);
    b = a;
    // The smallest possible step up from the text box's width of 1, which shows that numbers are
    // compared without a tolerance.
    b.lineWidth = std::nextafter(a.lineWidth, 2.0);
    EXPECT_NE(a, b);
}

namespace {

// A text that does not parse and a style that is refused both give nullopt, so the caller cannot
// tell them apart.
std::optional<MarkupStyle> decodeStyle(const char* text) {
    const std::optional<QJsonValue> value = json::parse(text);
    return value ? MarkupStyle::fromJson(*value) : std::nullopt;
}

} // namespace

// The stroke is the one member a style cannot do without. For the others, a missing member and an
// explicit null mean the same, and unknown members are skipped.
TEST(MarkupStyle, MissingAndNullMembersReadAsDefaults) {
    MarkupStyle expected;
    expected.stroke = RGBA{0, 0, 1, 1};
    // The expected fields are written out instead of taken from a standard style, because the
    // decoding defaults are their own set: line width 2 and intensity 0, for example.
    expected.fill.reset();
    expected.lineWidth = 2;
    expected.opacity = 1;
    expected.fontName = QStringLiteral("Helvetica");
    expected.fontSize = 14;
    expected.fontColor = RGBA{0.86, 0.15, 0.15, 1};
    expected.pattern = MarkupStrokePattern::solid;
    expected.lineStart = MarkupLineEnding::none;
    expected.lineEnd = MarkupLineEnding::none;
    expected.textAlignment = MarkupTextAlignment::left;
    expected.cloudIntensity = 0;
    expected.cloudInverted = false;
    EXPECT_EQ(decodeStyle(R"({"stroke":{"r":0,"g":0,"b":1,"a":1}})"), expected);
    EXPECT_EQ(decodeStyle(R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"fill":null,"lineWidth":null,"opacity":null,
        "fontName":null,"fontSize":null,"fontColor":null,"pattern":null,"lineStart":null,"lineEnd":null,
        "textAlignment":null,"cloudIntensity":null,"cloudInverted":null,"unknown":[1,2]})"),
              expected);

    // The intensity default follows the pattern.
    expected.pattern = MarkupStrokePattern::cloud;
    expected.cloudIntensity = 2;
    EXPECT_EQ(decodeStyle(R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"pattern":"cloud"})"), expected);
}

// Stored styles come back as written: opacity 0 and intensity 7 lie outside the constructor's
// limits of 0.05 and 2 but are not pulled in. Routing fromJson through that constructor would
// change such files on a round trip.
TEST(MarkupStyle, DecodingKeepsValuesTheInitialiserWouldLimit) {
    const auto style = decodeStyle(R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"opacity":0,"cloudIntensity":7})");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->opacity, 0.0);
    EXPECT_EQ(style->cloudIntensity, 7.0);
}

// One bad member refuses the whole style; it does not fall back to that member's default. Types
// are not converted either, so "2" is no number and 1 is no boolean, and a colour needs all its
// parts, alpha included.
TEST(MarkupStyle, WrongTypesAndUnknownCaseNamesFail) {
    const char* bad[] = {
        R"({})",
        R"({"stroke":null})",
        R"({"stroke":{"r":0,"g":0,"b":1}})",
        R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"fill":"none"})",
        R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"fill":{"r":0}})",
        R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"lineWidth":"2"})",
        R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"fontName":12})",
        R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"pattern":"Cloud"})",
        R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"lineEnd":"OpenArrow"})",
        R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"textAlignment":"centre"})",
        R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"cloudInverted":1})",
        R"({"stroke":{"r":0,"g":0,"b":1,"a":1},"pattern":3})",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(decodeStyle(text)) << text;
    }
}

TEST(MarkupStyle, JsonRoundTripLeavesOutAnAbsentFill) {
    for (MarkupKind kind : allCases<MarkupKind>()) {
        MarkupStyle style = MarkupStyle::standard(kind);
        // These three differ from the standard values, so a member that was lost in writing and
        // read back as its default would break the equality below.
        style.textAlignment = MarkupTextAlignment::right;
        style.lineStart = MarkupLineEnding::openArrow;
        style.cloudInverted = true;
        const QJsonObject object = style.toJson();
        // An absent fill is left out instead of written as null, which makes twelve members in
        // place of thirteen.
        EXPECT_EQ(object.contains(u"fill"), style.fill.has_value());
        EXPECT_EQ(object.size(), style.fill ? 13 : 12);
        EXPECT_EQ(MarkupStyle::fromJson(object), style) << name(kind).toStdString();
    }
    // Fixes the exact text: members in alphabetical order, no spaces, whole numbers without a
    // decimal point and colour parts in their short form.
    EXPECT_EQ(json::encode(MarkupStyle::standard(MarkupKind::line).toJson()),
              QByteArray(R"({"cloudIntensity":2,"cloudInverted":false,"fontColor":{"a":1,"b":0.15,"g":0.15,"r":0.86},)"
                         R"("fontName":"Helvetica","fontSize":14,"lineEnd":"none","lineStart":"none","lineWidth":2,)"
                         R"("opacity":1,"pattern":"solid","stroke":{"a":1,"b":0.15,"g":0.15,"r":0.86},)"
                         R"("textAlignment":"left"})"));
}
