/*
 * Checks number formatting against the C printf rules, and the JSON helpers for encoding, parsing,
 * dates, UUIDs, integers and reading object fields. Formatting tests compare with fixed texts and
 * with snprintf. The JSON tests pair each accepted form with near misses, because the parsers
 * report bad input through an empty optional and ObjectReader through ok(). Several tests write a
 * value and read it back, so the writing and the reading side must change together.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "support/Json.h"
#include "support/NumberFormat.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

using namespace ostrel;

// Rounding works on the exact binary value, not on the decimal digits as typed. 0.125 is exactly
// halfway and goes to the even 0.12, while 1.005 is stored slightly low and gives 1.00. The sign
// of negative zero is kept.
TEST(NumberFormat, FollowsCPrintfRounding) {
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {0.125, 2, "0.12"},   // exact binary tie rounds to even
        {0.375, 2, "0.38"},   // tie to even upwards
        {2.5, 0, "2"},        {3.5, 0, "4"},     {-2.5, 0, "-2"},
        {0.1, 1, "0.1"},      {1.005, 2, "1.00"}, // 1.005 is below the tie in binary
        {-0.0, 1, "-0.0"},    {1234567.891, 3, "1234567.891"},
        {1e21, 0, "1000000000000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.decimals), QString::fromLatin1(c.expected)) << c.value << " " << c.decimals;
    }
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::infinity(), 2), QStringLiteral("inf"));
    EXPECT_EQ(formatFixed(std::nan(""), 2), QStringLiteral("nan"));
}

TEST(NumberFormat, GeneralFollowsCPrintfG) {
    struct Case {
        double value;
        int precision;
        const char* expected;
    };
    const Case cases[] = {
        {150, 3, "150"},          {1234567, 3, "1.23e+06"}, {0.0001234, 3, "0.000123"},
        {0.00001234, 3, "1.23e-05"}, {1000, 3, "1e+03"},    {999.5, 3, "1e+03"}, // tie to even
        {998.5, 3, "998"},        {2, 3, "2"},              {1.5, 3, "1.5"},
        {0, 3, "0"},              {-0.0, 3, "-0"},          {-75.25, 3, "-75.2"},
        {123.456, 0, "1e+02"},    {1e300, 3, "1e+300"},     {5e-324, 3, "4.94e-324"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatGeneral(c.value, c.precision), QString::fromLatin1(c.expected)) << c.value;
    }
    EXPECT_EQ(formatGeneral(std::numeric_limits<double>::infinity(), 3), QStringLiteral("inf"));
    EXPECT_EQ(formatGeneral(-std::numeric_limits<double>::infinity(), 3), QStringLiteral("-inf"));
    EXPECT_EQ(formatGeneral(std::nan(""), 3), QStringLiteral("nan"));
}

TEST(NumberFormat, GeneralAgreesWithTheCLibraryAcrossMagnitudes) {
    // This program never changes the C locale, so snprintf is the reference here.
    std::mt19937_64 random(17);
    // The generator has a fixed seed, so a failing value turns up again when the same build is
    // rerun.
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 2000; ++i) {
        const double value = mantissa(random) * std::pow(10.0, exponent(random));
        // Runs through 1 to 17 and starts again: i = 16 gives 17, i = 17 gives 1. Seventeen
        // significant digits are enough to tell any two doubles apart.
        const int precision = 1 + i % 17;
        // Sign, 17 digits, point, leading zeros and exponent stay far below 64 characters, so
        // snprintf cannot cut the text short.
        std::array<char, 64> expected{};
        std::snprintf(expected.data(), expected.size(), "%.*g", precision, value);
        ASSERT_EQ(formatGeneral(value, precision), QString::fromLatin1(expected.data())) << value << " " << precision;
    }
}

TEST(JsonEncode, CompactSortedWithEscapedSlash) {
    // The keys are given out of order on purpose: the output must be sorted at both levels,
    // without blanks, and with "/" written as "\/".
    QJsonObject inner{{"z", 1}, {"a", "x/y"}};
    QJsonObject root{{"version", 1}, {"kind", "markup"}, {"markup", inner}};
    EXPECT_EQ(json::encode(root).value(),
              QByteArray(R"({"kind":"markup","markup":{"a":"x\/y","z":1},"version":1})"));
}

// The bad number sits inside an object in an array, so the check has to reach nested values. Qt's
// own writer would turn such a number into null and carry on; here encode gives no value at all,
// and encodeOrEmptyObject falls back to "{}".
TEST(JsonEncode, NonFiniteNumberFailsTheWholeEncoding) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        QJsonObject root{{"ok", 1}, {"deep", QJsonArray{QJsonObject{{"x", bad}}}}};
        EXPECT_FALSE(json::encode(root).has_value());
        EXPECT_EQ(json::encodeOrEmptyObject(root), QByteArray("{}"));
    }
}

TEST(JsonEncode, NumbersAndTextRoundTrip) {
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. It would come
    // back as ...992 if integers passed through a double on the way out or in.
    QJsonObject root{{"big", qint64(9007199254740993LL)}, {"d", 0.1}, {"t", QStringLiteral("Grüße \"q\"\n")}};
    const QByteArray text = json::encode(root).value();
    const QJsonObject back = json::parse(text)->toObject();
    EXPECT_EQ(json::toInt(back.value("big")).value(), 9007199254740993LL);
    EXPECT_EQ(back.value("d").toDouble(), 0.1);
    EXPECT_EQ(back.value("t").toString(), QStringLiteral("Grüße \"q\"\n"));
}

TEST(JsonParse, AcceptsEscapedAndPlainSlashAndRejectsGarbage) {
    EXPECT_EQ(json::parse(R"({"a":"x\/y"})")->toObject().value("a").toString(), QStringLiteral("x/y"));
    EXPECT_EQ(json::parse(R"({"a":"x/y"})")->toObject().value("a").toString(), QStringLiteral("x/y"));
    // A bare number is a valid document, so the top level need not be an object or array.
    EXPECT_EQ(json::parse("42")->toDouble(), 42.0);
    // The last two differ in kind: "nope" is no JSON value, while "1 2" starts with a valid one
    // and fails because of what follows.
    for (const char* bad : {"", "{", "{\"a\":}", "[1,]", "nope", "1 2"}) {
        EXPECT_FALSE(json::parse(bad).has_value()) << bad;
    }
}

TEST(JsonDates, WritesUtcWholeSeconds) {
    // The 890 milliseconds are cut off, not rounded up to second 8.
    const QDateTime date(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    EXPECT_EQ(json::formatDate(date), QStringLiteral("2026-03-04T05:06:07Z"));
    // Half past midnight at one hour ahead of UTC is 23:30 of the day before, so the conversion
    // moves day, month and year.
    const QDateTime offset(QDate(2026, 1, 1), QTime(0, 30), QTimeZone(3600));
    EXPECT_EQ(json::formatDate(offset), QStringLiteral("2025-12-31T23:30:00Z"));
}

TEST(JsonDates, ParsesOnlyTheInternetForm) {
    const QDateTime utc(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    EXPECT_EQ(json::parseDate(u"2026-03-04T05:06:07Z").value(), utc);
    // Offsets are subtracted to reach UTC: 06:06:07+01:00 is 05:06:07, and 00:36:07-04:30 is
    // 00:36:07 plus 4:30, the same instant.
    EXPECT_EQ(json::parseDate(u"2026-03-04T06:06:07+01:00").value(), utc);
    EXPECT_EQ(json::parseDate(u"2026-03-04T00:36:07-04:30").value(), utc);
    // Each text misses the form in one respect, such as a fraction of a second, no zone, a day
    // that does not exist, hour 24, second 60, an offset without its colon, or lower-case letters.
    for (const char16_t* bad : {u"2026-03-04T05:06:07.5Z", u"2026-03-04T05:06:07", u"2026-03-04 05:06:07Z",
                                u"2026-02-30T05:06:07Z", u"2026-03-04T24:00:00Z", u"2026-03-04T05:06:60Z",
                                u"2026-3-04T05:06:07Z", u"2026-03-04T05:06:07+0100", u"2026-03-04T05:06:07Zx",
                                u"2026-03-04t05:06:07z", u""}) {
        EXPECT_FALSE(json::parseDate(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    }
}

// Only the years 1 to 9999 have a written form that reads back; an offset must not
// carry a date out of them, or a payload would decode but not survive being saved.
TEST(JsonDates, StorableYearsAreOneTo9999) {
    const QDateTime first(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);
    EXPECT_TRUE(json::isStorableDate(first));
    EXPECT_TRUE(json::isStorableDate(last));
    // One second beyond either end leaves the range, and a default QDateTime, which is invalid, is
    // not storable either.
    EXPECT_FALSE(json::isStorableDate(first.addSecs(-1)));
    EXPECT_FALSE(json::isStorableDate(last.addSecs(1)));
    EXPECT_FALSE(json::isStorableDate(QDateTime()));
    EXPECT_EQ(json::parseDate(json::formatDate(first)).value(), first);
    EXPECT_EQ(json::parseDate(json::formatDate(last)).value(), last);
    // The range applies to the UTC instant, not to the written year. 00:30-01:00 is 01:30 UTC,
    // 5400 seconds after the first moment, and is accepted; 00:30+01:00 falls on the day before
    // year 1 and is refused.
    EXPECT_EQ(json::parseDate(u"0001-01-01T00:30:00-01:00").value(), first.addSecs(5400));
    EXPECT_FALSE(json::parseDate(u"0001-01-01T00:30:00+01:00").has_value());
    EXPECT_FALSE(json::parseDate(u"9999-12-31T23:30:00-01:00").has_value());
}

TEST(JsonUuids, UpperCaseOutAndStrictFormIn) {
    const QUuid id = QUuid::fromString(u"6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(json::formatUuid(id), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(json::parseUuid(u"6F9619FF-8B86-D011-B42D-00C04FC964FF").value(), id);
    EXPECT_EQ(json::parseUuid(u"6f9619ff-8b86-d011-b42d-00c04fc964ff").value(), id);
    // Braces, missing hyphens, a digit too few, a letter outside A to F and a wrong separator all
    // fail. Letter case is the one freedom the reader allows.
    for (const char16_t* bad : {u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", u"6F9619FF8B86D011B42D00C04FC964FF",
                                u"6F9619FF-8B86-D011-B42D-00C04FC964F", u"6F9619FF-8B86-D011-B42D-00C04FC964FG",
                                u"6F9619FF-8B86-D011-B42D_00C04FC964FF"}) {
        EXPECT_FALSE(json::parseUuid(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    }
}

TEST(JsonObjectReader, RequiredOptionalAndWrongTypes) {
    const QJsonObject object = json::parse(R"({"d":1.5,"i":3,"s":"x","n":null,"b":true,"f":2.5,"a":[1]})")->toObject();
    {
        // One reader serves all these reads, and ok() is asked last, so null or missing optional
        // fields must not count as failures.
        json::ObjectReader reader(object);
        EXPECT_EQ(reader.requireDouble(u"d"), 1.5);
        EXPECT_EQ(reader.requireDouble(u"i"), 3.0); // integers read as doubles
        EXPECT_EQ(reader.requireInt(u"i"), 3);
        EXPECT_EQ(reader.requireString(u"s"), QStringLiteral("x"));
        EXPECT_TRUE(reader.requireBool(u"b"));
        EXPECT_EQ(reader.optionalDouble(u"n", 7.0), 7.0);       // null gives the fallback
        EXPECT_EQ(reader.optionalDouble(u"missing", 8.0), 8.0); // missing too
        EXPECT_FALSE(reader.optionalString(u"n").has_value());
        EXPECT_EQ(reader.requireArray(u"a").size(), 1);
        EXPECT_TRUE(reader.ok());
    }
    // A read that must make its reader fail, with a name for the message.
    struct Failing {
        const char* name;
        std::function<void(json::ObjectReader&)> read;
    };
    const Failing failing[] = {
        {"required missing", [](json::ObjectReader& r) { r.requireDouble(u"missing"); }},
        {"required null", [](json::ObjectReader& r) { r.requireString(u"n"); }},
        {"string as double", [](json::ObjectReader& r) { r.requireDouble(u"s"); }},
        {"fraction as int", [](json::ObjectReader& r) { r.requireInt(u"f"); }},
        {"number as bool", [](json::ObjectReader& r) { r.optionalBool(u"i", false); }},
        {"optional wrong type", [](json::ObjectReader& r) { r.optionalString(u"d", QString()); }},
        {"bad nested", [](json::ObjectReader& r) {
             // The field is present and has a value, but the decoder passed in returns nothing,
             // and that must count as a failure too.
             r.require(u"s", [](const QJsonValue&) { return std::optional<int>{}; });
         }},
    };
    for (const Failing& f : failing) {
        // A new reader for each case, so an earlier failure cannot hide a read that wrongly
        // succeeds.
        json::ObjectReader reader(object);
        f.read(reader);
        EXPECT_FALSE(reader.ok()) << f.name;
    }
    // A root that is not an object fails at once, before any field is read.
    EXPECT_FALSE(json::ObjectReader(QJsonValue(QJsonArray{})).ok());
}

TEST(JsonInts, RangeAndIntegrality) {
    // This is 2^63 - 1. A detour through double would round it up to 2^63, which no longer fits
    // into qint64.
    EXPECT_EQ(json::toInt(json::parse("9223372036854775807").value()).value(), std::numeric_limits<qint64>::max());
    EXPECT_FALSE(json::toInt(json::parse("1e300").value()).has_value());
    EXPECT_FALSE(json::toInt(json::parse("1.5").value()).has_value());
    // Whole-number values count by value, not by spelling, so 2.0 passes where 1.5 does not.
    EXPECT_EQ(json::toInt(json::parse("2.0").value()).value(), 2);
}
