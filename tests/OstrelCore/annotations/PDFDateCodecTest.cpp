/*
 * Fixes the text format that PDFDateCodec writes and the range of texts it reads. string() is
 * checked for one UTC form ending in Z, whatever zone the input carries. date() is checked for
 * taking the leading digits as UTC, for falling back piece by piece, and for returning an empty
 * optional when there are too few digits. The last test chains the two, so a change to one side
 * must keep them in step.
 */
#include <gtest/gtest.h>

#include "annotations/PDFDateCodec.h"

#include <QTimeZone>

using namespace ostrel;

namespace {

// Omitted time parts mean midnight, which is also what date() is expected to give for text that
// holds only a day.
QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST(PDFDateCodec, WritesUtcWithAllSixComponents) {
    EXPECT_EQ(PDFDateCodec::string(utc(2024, 3, 5, 9, 15, 2)), QStringLiteral("D:20240305091502Z"));
    // At +5 hours this instant is already 04:59:59 on 1 January 2024, so writing local fields
    // would change even the year.
    const QDateTime lastSecond = utc(2023, 12, 31, 23, 59, 59);
    EXPECT_EQ(PDFDateCodec::string(lastSecond), QStringLiteral("D:20231231235959Z"));
    // The same instant seen from other zones writes the same text.
    EXPECT_EQ(PDFDateCodec::string(lastSecond.toTimeZone(QTimeZone(5 * 3600))), QStringLiteral("D:20231231235959Z"));
    EXPECT_EQ(PDFDateCodec::string(lastSecond.toTimeZone(QTimeZone(-8 * 3600))), QStringLiteral("D:20231231235959Z"));
    EXPECT_EQ(PDFDateCodec::string(lastSecond.toLocalTime()), QStringLiteral("D:20231231235959Z"));
    // Fractions are not written.
    EXPECT_EQ(PDFDateCodec::string(utc(2024, 3, 5, 9, 15, 2).addMSecs(999)), QStringLiteral("D:20240305091502Z"));
}

TEST(PDFDateCodec, ReadsLeadingDigitsAsUtc) {
    struct Case {
        const char16_t* text;
        QDateTime expected;
    };
    // Rolled values carry upwards: day 40 of January is 31 + 9, so 9 February, and day 0 of March
    // is the last day of February. The fallbacks are year 2000, month 1 and day 1.
    const Case cases[] = {
        {u"D:20240305", utc(2024, 3, 5)},
        {u"20240305091502", utc(2024, 3, 5, 9, 15, 2)},
        {u" \n D:20240305091502Z\n\t", utc(2024, 3, 5, 9, 15, 2)},
        // The offset is not applied: the digits are the time in UTC.
        {u"D:20240305091502+05'30'", utc(2024, 3, 5, 9, 15, 2)},
        {u"D:20240305091502-08'00'", utc(2024, 3, 5, 9, 15, 2)},
        // A single hour digit is ignored.
        {u"D:202403051", utc(2024, 3, 5)},
        {u"D:2024030509", utc(2024, 3, 5, 9)},
        // Out-of-range pieces roll over.
        {u"D:20241301", utc(2025, 1, 1)},
        {u"D:20240140", utc(2024, 2, 9)},
        {u"D:20240305250000", utc(2024, 3, 6, 1)},
        {u"D:20231231235960Z", utc(2024, 1, 1)},
        {u"D:20240229", utc(2024, 2, 29)},
        {u"D:20230229", utc(2023, 3, 1)},
        {u"D:20240300", utc(2024, 2, 29)},
        // Eight non-ASCII numerals pass the length check, then every piece falls back.
        {u"D:\uFF12\uFF10\uFF12\uFF14\uFF10\uFF13\uFF10\uFF15", utc(2000, 1, 1)},
        // A piece with one non-ASCII numeral falls back alone.
        {u"D:2024\uFF10305", utc(2024, 1, 5)},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto read = PDFDateCodec::date(text);
        ASSERT_TRUE(read.has_value()) << text.toStdString();
        EXPECT_EQ(*read, c.expected) << text.toStdString();
    }
}

TEST(PDFDateCodec, RejectsTextsWithoutEightLeadingNumbers) {
    // 2024-03-05 holds eight digits in all but only four before its first hyphen. The prefix
    // counts only in upper case and at the start.
    for (const char16_t* text : {u"D:2024030", u"2024-03-05", u"D:2024-03-05T09:15:02Z", u"d:20240305", u"", u"   ",
                                 u"D:", u"dD:20240305"}) {
        EXPECT_FALSE(PDFDateCodec::date(QString::fromUtf16(text)).has_value()) << QString::fromUtf16(text).toStdString();
    }
}

TEST(PDFDateCodec, WrittenDatesReadBackToTheSecond) {
    // The second after 03:14:07 in 2038 no longer fits a signed 32-bit count of seconds, and year
    // 1 needs zero padding to four digits to be read back.
    for (const QDateTime& d : {utc(2024, 3, 5, 9, 15, 2).addMSecs(750), utc(1999, 12, 31, 23, 59, 59),
                               utc(2038, 1, 19, 3, 14, 8), utc(1, 1, 1)}) {
        const auto back = PDFDateCodec::date(PDFDateCodec::string(d));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, d.addMSecs(-d.time().msec()));
    }
}
