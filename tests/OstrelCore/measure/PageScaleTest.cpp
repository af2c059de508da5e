/*
 * Pins page scales: how display settings are built, how points become world lengths and areas, how
 * calibration derives a scale, and how scales are stored as JSON. Building and reading treat odd
 * values differently: the DisplayStyle constructor raises low settings, calibration refuses
 * unusable input, but JSON reading keeps integers as written and rejects only missing, mistyped or
 * unknown values. Comparisons are exact, including the doubles.
 */
#include <gtest/gtest.h>

#include "measure/PageScale.h"
#include "support/Json.h"

#include "PageScalePrinter.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

using namespace ostrel;

namespace {

// The shared valid scale: a quarter inch is 18 points and stands for one foot. It is built anew on
// each call, so a test can alter its copy freely.
PageScale quarterInchPreset() {
    return PageScale{18.0, LinearUnit::foot, DisplayStyle(LengthDisplay::feetInches, 2, 16),
                     QStringLiteral("1/4\" = 1'-0\""), ScaleSource::preset};
}

QJsonObject objectFromText(const char* text) {
    // Text that fails to parse gives an empty object rather than an error, so a typo in a test's
    // JSON would show up as missing members.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(DisplayStyle, InitialiserRaisesPlacesAndDenominator) {
    struct Case {
        qint64 places, denominator, expectedPlaces, expectedDenominator;
    };
    // Places are raised to at least 0 and the denominator to at least 1. There is no upper limit
    // at this stage: 9 places stay 9, and the cut to six happens when a number is formatted.
    const Case cases[] = {{-2, 0, 0, 1}, {-1, -16, 0, 1}, {0, 1, 0, 1}, {9, 64, 9, 64}, {3, 10, 3, 10}};
    for (const Case& c : cases) {
        const DisplayStyle style(LengthDisplay::decimal, c.places, c.denominator);
        EXPECT_EQ(style.decimalPlaces, c.expectedPlaces) << c.places;
        EXPECT_EQ(style.fractionDenominator, c.expectedDenominator) << c.denominator;
    }
}

TEST(DisplayStyle, AutomaticUsesFeetAndInchesOnlyForArchitecturalInchesAndFeet) {
    for (LinearUnit unit : allLinearUnits) {
        // Both conditions are needed for feet and inches: the architectural flag and an inch or
        // foot unit. Metric units stay decimal even with the flag set.
        const bool imperial = unit == LinearUnit::inch || unit == LinearUnit::foot;
        EXPECT_EQ(DisplayStyle::automatic(unit, true),
                  DisplayStyle(imperial ? LengthDisplay::feetInches : LengthDisplay::decimal, 2, 16))
            << name(unit).toStdString();
        EXPECT_EQ(DisplayStyle::automatic(unit, false), DisplayStyle(LengthDisplay::decimal, 2, 16));
    }
}

TEST(PageScale, WorldValuesDivideByPointsPerUnit) {
    PageScale scale = quarterInchPreset();
    EXPECT_EQ(scale.worldLength(36.0), 2.0);
    // Area divides by the square of the factor: 648 / (18 × 18) = 2.
    EXPECT_EQ(scale.worldArea(648.0), 2.0);
    EXPECT_EQ(scale.worldLength(-9.0), -0.5);
    // A zero factor gives 0 instead of an infinity or NaN. A negative one flips the sign of a
    // length, but not of an area, where it is squared.
    scale.pointsPerUnit = 0.0;
    EXPECT_EQ(scale.worldLength(36.0), 0.0);
    EXPECT_EQ(scale.worldArea(648.0), 0.0);
    scale.pointsPerUnit = -18.0;
    EXPECT_EQ(scale.worldLength(36.0), -2.0);
    EXPECT_EQ(scale.worldArea(648.0), 2.0);
}

TEST(PageScale, CalibratedScales) {
    struct Case {
        double points;
        double distance;
        LinearUnit unit;
        // Empty means the caller made no choice. Feet then default to feet and inches, while
        // inches default to decimal.
        std::optional<bool> architectural;
        double pointsPerUnit;
        LengthDisplay length;
        qint64 places;
        const char* label;
    };
    // The factor is points / distance, so 144 points over 2 ft gives 72. Millimetres get 0 places
    // and the other units 2, yet the label has three decimals whatever the display places are.
    const Case cases[] = {
        {144, 2, LinearUnit::foot, std::nullopt, 72, LengthDisplay::feetInches, 2, "Calibrated 2.000 ft"},
        {144, 2, LinearUnit::foot, true, 72, LengthDisplay::feetInches, 2, "Calibrated 2.000 ft"},
        {144, 2, LinearUnit::foot, false, 72, LengthDisplay::decimal, 2, "Calibrated 2.000 ft"},
        {72, 1, LinearUnit::inch, std::nullopt, 72, LengthDisplay::decimal, 2, "Calibrated 1.000 in"},
        {72, 1, LinearUnit::inch, true, 72, LengthDisplay::feetInches, 2, "Calibrated 1.000 in"},
        {283.46456692913387, 100, LinearUnit::millimeter, std::nullopt, 2.8346456692913387,
         LengthDisplay::decimal, 0, "Calibrated 100.000 mm"},
        {300, 3, LinearUnit::meter, true, 100, LengthDisplay::decimal, 2, "Calibrated 3.000 m"},
        {50, 25, LinearUnit::centimeter, true, 2, LengthDisplay::decimal, 2, "Calibrated 25.000 cm"},
        // Three decimals with C rounding of the exact binary value: ties go to even.
        {17, 1.0625, LinearUnit::foot, false, 16, LengthDisplay::decimal, 2, "Calibrated 1.062 ft"},
        {1, 0.0078125, LinearUnit::foot, false, 128, LengthDisplay::decimal, 2, "Calibrated 0.008 ft"},
        {2469135, 1234567.5, LinearUnit::foot, false, 2, LengthDisplay::decimal, 2, "Calibrated 1234567.500 ft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<PageScale> scale = PageScale::calibrated(c.points, c.distance, c.unit, c.architectural);
        // Must stop here on an empty result, because the next line dereferences it.
        ASSERT_TRUE(scale);
        EXPECT_EQ(*scale, (PageScale{c.pointsPerUnit, c.unit, DisplayStyle(c.length, c.places, 16),
                                     QString::fromUtf8(c.label), ScaleSource::calibrated}));
    }
}

TEST(PageScale, CalibrationRefusesInputsThatGiveNoUsableScale) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double points;
        double distance;
    };
    // Checking the inputs alone is not enough: 100 / 1e-320 overflows to infinity and 1e-320 /
    // 1e300 underflows to 0, though all four numbers are finite and positive. The ratio has to be
    // checked as well.
    const Case cases[] = {
        {0, 2}, {-144, 2}, {144, 0}, {144, -2}, {nan, 2}, {144, nan},
        // Finite positive inputs whose ratio overflows or underflows: such a scale
        // could not be written and would take every page scale of the file with it.
        {100, 1e-320}, {1e-320, 1e300}, {inf, 1}, {1, inf},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(PageScale::calibrated(c.points, c.distance, LinearUnit::foot))
            << c.points << " points for " << c.distance;
    }
    // The smallest and largest usable ratios still calibrate and encode.
    for (const Case& c : {Case{1e-300, 1e7}, Case{1e300, 1e-7}}) {
        const std::optional<PageScale> scale = PageScale::calibrated(c.points, c.distance, LinearUnit::meter);
        ASSERT_TRUE(scale) << c.points;
        EXPECT_TRUE(json::encode(scale->toJson()));
    }
}

TEST(PageScaleJson, EncodesSortedMembersWithCaseNames) {
    const std::optional<QByteArray> text = json::encode(quarterInchPreset().toJson());
    ASSERT_TRUE(text);
    // The slash in the label is escaped as \/ and 18.0 is written as 18. This pins the exact
    // bytes, so a change of member names or escaping shows up here even if reading still works.
    EXPECT_EQ(*text, QByteArray(R"({"display":{"decimalPlaces":2,"fractionDenominator":16,"length":"feetInches"},)"
                                R"("label":"1\/4\" = 1'-0\"","pointsPerUnit":18,"source":"preset","unit":"foot"})"));
}

TEST(PageScaleJson, RoundTripsExactly) {
    PageScale stored = quarterInchPreset();
    stored.display.decimalPlaces = -2; // stored values stay as written, unclamped
    stored.display.fractionDenominator = 0;
    // Values picked to lose something on a careless trip: 0.1 + 0.2 needs 17 digits, the label has
    // non-ASCII characters, and the largest 64-bit integer would be rounded if it passed through a
    // double. Zero points per unit is also readable, though calibration would refuse it.
    const PageScale scales[] = {
        quarterInchPreset(),
        *PageScale::calibrated(283.46456692913387, 100, LinearUnit::millimeter),
        PageScale{28.346456692913385, LinearUnit::meter, DisplayStyle(LengthDisplay::decimal, 2, 16),
                  QStringLiteral("1:100"), ScaleSource::custom},
        PageScale{0.1 + 0.2, LinearUnit::centimeter, DisplayStyle(LengthDisplay::decimal, 6, 32),
                  QStringLiteral("Maßstab ½ \u2033"), ScaleSource::custom},
        PageScale{0.0, LinearUnit::inch, DisplayStyle(LengthDisplay::feetInches, 9, std::numeric_limits<qint64>::max()),
                  QString(), ScaleSource::calibrated},
        stored,
    };
    for (const PageScale& scale : scales) {
        SCOPED_TRACE(scale.label.toStdString());
        const std::optional<QByteArray> text = json::encode(scale.toJson());
        ASSERT_TRUE(text);
        const std::optional<QJsonValue> parsed = json::parse(*text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(PageScale::fromJson(*parsed), scale);
    }
}

TEST(PageScaleJson, ReadsStoredDisplayValuesWithoutClamping) {
    // Reading has to bypass the raising done by the constructor, or -2 and 0 would come back as 0
    // and 1 and saving would alter the file.
    const std::optional<DisplayStyle> style =
        DisplayStyle::fromJson(objectFromText(R"({"length":"decimal","decimalPlaces":-2,"fractionDenominator":0})"));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->decimalPlaces, -2);
    EXPECT_EQ(style->fractionDenominator, 0);
}

TEST(PageScaleJson, IgnoresUnknownMembers) {
    QJsonObject object = quarterInchPreset().toJson();
    object.insert(QStringLiteral("extra"), 1);
    QJsonObject display = object.value(QStringLiteral("display")).toObject();
    display.insert(QStringLiteral("colour"), QStringLiteral("red"));
    // The nested object was taken out as a copy, so the change takes effect only once it is put
    // back.
    object.insert(QStringLiteral("display"), display);
    EXPECT_EQ(PageScale::fromJson(object), quarterInchPreset());
}

TEST(PageScaleJson, RejectsMissingOrBadMembers) {
    struct Case {
        const char* what;
        const char* member;        // top-level member to change
        const char* displayMember; // or a member of "display"
        QJsonValue value;          // Undefined removes the member
    };
    const QJsonValue removed(QJsonValue::Undefined);
    // Each row breaks one member of an otherwise valid scale, naming it in exactly one of the two
    // key columns, so a refusal can be traced to that member. 2.5 fails because places must be
    // whole, and 1e19 because it exceeds the signed 64-bit limit of about 9.22e18.
    const Case cases[] = {
        {"no pointsPerUnit", "pointsPerUnit", nullptr, removed},
        {"no unit", "unit", nullptr, removed},
        {"no display", "display", nullptr, removed},
        {"no label", "label", nullptr, removed},
        {"no source", "source", nullptr, removed},
        {"no length", nullptr, "length", removed},
        {"no decimalPlaces", nullptr, "decimalPlaces", removed},
        {"no fractionDenominator", nullptr, "fractionDenominator", removed},
        {"pointsPerUnit as text", "pointsPerUnit", nullptr, QStringLiteral("18")},
        {"null pointsPerUnit", "pointsPerUnit", nullptr, QJsonValue::Null},
        {"unknown unit", "unit", nullptr, QStringLiteral("yard")},
        {"unit in other case", "unit", nullptr, QStringLiteral("Foot")},
        {"unit as number", "unit", nullptr, 1},
        {"display as text", "display", nullptr, QStringLiteral("feetInches")},
        {"label as number", "label", nullptr, 5},
        {"unknown source", "source", nullptr, QStringLiteral("manual")},
        {"unknown length", nullptr, "length", QStringLiteral("FeetInches")},
        {"fractional places", nullptr, "decimalPlaces", 2.5},
        {"places as text", nullptr, "decimalPlaces", QStringLiteral("2")},
        {"denominator as bool", nullptr, "fractionDenominator", true},
        {"denominator beyond 64 bits", nullptr, "fractionDenominator", 1e19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject object = quarterInchPreset().toJson();
        QJsonObject display = object.value(QStringLiteral("display")).toObject();
        // Selects which object to edit. When it is the display copy, that copy must be written
        // back below, or the scale would stay valid and the check would fail.
        QJsonObject& target = c.member ? object : display;
        const QString key = QString::fromUtf8(c.member ? c.member : c.displayMember);
        if (c.value.isUndefined()) {
            target.remove(key);
        } else {
            target.insert(key, c.value);
        }
        if (!c.member) {
            object.insert(QStringLiteral("display"), display);
        }
        EXPECT_FALSE(PageScale::fromJson(object));
    }
    // A value that is not an object is refused outright, even text that looks like a scale, such
    // as "1:100".
    EXPECT_FALSE(PageScale::fromJson(QJsonValue(QJsonArray{})));
    EXPECT_FALSE(PageScale::fromJson(QJsonValue(QStringLiteral("1:100"))));
}
