/*
 * Checks PdfValue on values built in memory, with no document opened. Text strings are decoded
 * from raw bytes, then encoded and decoded again to show that no character is lost whichever
 * encoding was chosen. The typed accessors must give nothing for a value of another kind, and
 * equality must join integers and reals while keeping names and strings apart.
 */
#include <gtest/gtest.h>

#include "pdf/PdfValue.h"

using kestrin::PdfValue;

TEST(PdfValue, DecodesTextStringsByTheirMarks) {
    struct Case {
        QByteArray bytes;
        QString text;
    };
    // The UTF-16 rows state their length, 6, because they contain a zero byte at which a C string
    // would end. Their literals are split before the A, which a hex escape would otherwise take as
    // one more digit.
    const Case cases[] = {
        {"Plain text", QStringLiteral("Plain text")},
        // PDFDocEncoding: bullet, euro and the ligature differ from Latin-1; é does not.
        {"\x80\xA0\x93\xE9", QString::fromUtf16(u"\u2022\u20AC\uFB01\u00E9")},
        {"\x18\x1F", QString::fromUtf16(u"\u02D8\u02DC")},
        {QByteArray("\xFE\xFF\x00" "A\x26\x3A", 6), QString::fromUtf16(u"A\u263A")},
        {QByteArray("\xFF\xFE" "A\x00\x3A\x26", 6), QString::fromUtf16(u"A\u263A")},
        {"\xEF\xBB\xBF\xE2\x82\xAC 5", QString::fromUtf16(u"\u20AC 5")},
        {"", QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PdfValue::decodeText(c.bytes), c.text) << c.bytes.toHex().constData();
    }
}

TEST(PdfValue, EncodesUtf16WheneverPdfDocEncodingWouldChangeACharacter) {
    struct Case {
        QString text;
        bool utf16;
    };
    const Case cases[] = {
        {QStringLiteral("Rectangle 12"), false},
        {QString::fromUtf16(u"\u00C5sa \u00D6berg \u00FF"), false},
        {QStringLiteral("line\nfeed\ttab"), false},
        {QString::fromUtf16(u"10 \u20AC"), true},         // the euro sign is 0xA0 there, not Latin-1
        {QString::fromUtf16(u"no\u00A0break"), true},     // 0xA0 would read back as the euro sign
        {QString::fromUtf16(u"soft\u00ADhyphen"), true},  // 0xAD is undefined there
        {QString::fromUtf16(u"\u0085 \u007F"), true},     // C1 and DEL bytes mean other characters
        {QString::fromUtf16(u"Door\n\uFFFCKestrin:\n{}"), true},
        {QString::fromUtf16(u"\u5BF8\u6CD5 \U0001F4D0"), true},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = PdfValue::encodeText(c.text);
        EXPECT_EQ(bytes.startsWith("\xFE\xFF"), c.utf16) << c.text.toStdString();
        // The round trip must hold for both encodings, so a wrong choice shows up even where the
        // mark is as expected.
        EXPECT_EQ(PdfValue::decodeText(bytes), c.text) << c.text.toStdString();
    }
}

TEST(PdfValue, ReadsEachKindOnlyAsItself) {
    const PdfValue dict = PdfValue::dictionary({{"S", PdfValue::name("/C")}, {"I", PdfValue::integer(2)}});
    EXPECT_EQ(dict.kind(), PdfValue::Kind::Dictionary);
    // Keys and names are taken with or without their leading slash: "/S" finds "S", and "/C" reads
    // back as "C".
    EXPECT_EQ(dict.member("/S")->toName(), QByteArray("C"));
    EXPECT_EQ(dict.member("I")->toNumber(), 2.0);
    EXPECT_EQ(dict.member("X"), nullptr);

    // Reals are cut toward zero, not rounded or floored: 4.9 gives 4 and -4.9 gives -4.
    EXPECT_EQ(PdfValue::real(4.9).toInteger(), 4);
    EXPECT_EQ(PdfValue::real(-4.9).toInteger(), -4);
    // 1e300 and NaN fit no integer type, and C++ leaves such a conversion undefined, so there must
    // be no value.
    EXPECT_FALSE(PdfValue::real(1e300).toInteger());
    EXPECT_FALSE(PdfValue::real(std::numeric_limits<double>::quiet_NaN()).toInteger());
    EXPECT_FALSE(PdfValue::name("F").toText());
    EXPECT_FALSE(PdfValue::string("F").toName());
    EXPECT_FALSE(PdfValue().toNumber());

    EXPECT_EQ(PdfValue::numbers({1, 2.5}).toNumbers(), (std::vector<double>{1, 2.5}));
    // One element that is no number makes the whole array unreadable as numbers; it is not
    // skipped.
    EXPECT_FALSE(PdfValue::array({PdfValue::integer(1), PdfValue::name("X")}).toNumbers());
}

TEST(PdfValue, ComparesNumbersByValueAndEverythingElseDeeply) {
    EXPECT_EQ(PdfValue::real(300), PdfValue::integer(300));
    EXPECT_NE(PdfValue::real(300.5), PdfValue::integer(300));
    EXPECT_NE(PdfValue::name("A"), PdfValue::string("A"));
    EXPECT_EQ(PdfValue::numbers({1, 2}), PdfValue::array({PdfValue::integer(1), PdfValue::integer(2)}));
    EXPECT_NE(PdfValue::numbers({1, 2}), PdfValue::numbers({1, 2, 3}));
    EXPECT_EQ(PdfValue::reference(7), PdfValue::reference(7));
    EXPECT_NE(PdfValue::reference(7), PdfValue::reference(8));
    EXPECT_EQ(PdfValue::name("/Square"), PdfValue::name("Square"));
}
