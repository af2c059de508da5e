/*
 * Fixes the JSON text form that OstrelJSON writes and what it accepts back, using a page scale
 * entry as the sample value. Encoding gives compact text with sorted keys and escaped slashes, and
 * decoding gives an optional that is empty on failure. The last test covers the names of the
 * payload kinds, which are matched exactly in both directions.
 */
#include <gtest/gtest.h>

#include "annotations/OstrelJSON.h"
#include "annotations/PageScaleEntry.h"
#include "annotations/PayloadKind.h"

#include <cmath>
#include <limits>

using namespace ostrel;

namespace {

PageScaleEntry entry(qint64 page, double pointsPerUnit, const QString& label) {
    PageScaleEntry e;
    e.page = page;
    e.scale.pointsPerUnit = pointsPerUnit;
    e.scale.unit = LinearUnit::foot;
    e.scale.label = label;
    return e;
}

} // namespace

TEST(OstrelJSON, EncodesCompactSortedWithEscapedSlashesAndDecodesBack) {
    const PageScaleEntry e = entry(3, 18, QStringLiteral("1/4\" = 1'-0\""));
    const QString text = OstrelJSON::encode(e);
    // Sorting applies at both levels: "page" comes before "scale", and inside the scale "display"
    // is the first key.
    EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"page":3,"scale":{"display":{)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(R"("label":"1\/4\" = 1'-0\"")"))) << text.toStdString();
    // Looking for these pairs in the whole text works only because the label holds neither a colon
    // nor a comma followed by a space.
    EXPECT_FALSE(text.contains(QStringLiteral(": ")) || text.contains(QStringLiteral(", ")));
    EXPECT_EQ(OstrelJSON::decode<PageScaleEntry>(text), e);
    // Readers take the plain slash too.
    QString plain = text;
    plain.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    EXPECT_EQ(OstrelJSON::decode<PageScaleEntry>(plain), e);
}

// One number JSON cannot express replaces the whole value, page included, with "{}". That text
// does not decode to an entry, as the next test shows, so the loss is noticed on reading.
TEST(OstrelJSON, NonFiniteNumberEncodesAsEmptyObject) {
    EXPECT_EQ(OstrelJSON::encode(entry(0, std::numeric_limits<double>::infinity(), QString())), QStringLiteral("{}"));
    EXPECT_EQ(OstrelJSON::encode(entry(0, std::nan(""), QString())), QStringLiteral("{}"));
}

TEST(OstrelJSON, DecodeFailuresGiveAbsent) {
    const QString good = OstrelJSON::encode(entry(1, 18, QStringLiteral("x")));
    QString withoutPage = good;
    // The edits below rely on the exact encoded text. If the encoder wrote it differently, the
    // replacement would change nothing, the text would still decode, and the loop would fail.
    withoutPage.replace(QStringLiteral(R"("page":1,)"), QString());
    QString fractionalPage = good;
    fractionalPage.replace(QStringLiteral(R"("page":1,)"), QStringLiteral(R"("page":1.5,)"));
    QString lone = good;
    lone.replace(QStringLiteral("\"x\""), QStringLiteral("\"") + QChar(0xD800) + QStringLiteral("\""));
    // Covers empty text, valid JSON of the wrong shape, a missing or fractional page, a cut-off
    // closing brace and a lone surrogate inside a string.
    for (const QString& text : {QString(), QStringLiteral("{}"), QStringLiteral("not json"), QStringLiteral("[]"),
                                QStringLiteral("null"), withoutPage, fractionalPage, good.left(good.size() - 1), lone}) {
        EXPECT_FALSE(OstrelJSON::decode<PageScaleEntry>(text).has_value()) << text.toStdString();
    }
}

TEST(PayloadKind, NamesAreExactAndCaseSensitive) {
    EXPECT_EQ(name(PayloadKind::markup), QStringLiteral("markup"));
    EXPECT_EQ(name(PayloadKind::scaleStore), QStringLiteral("scaleStore"));
    EXPECT_EQ(fromName<PayloadKind>(u"scaleStore"), PayloadKind::scaleStore);
    EXPECT_EQ(fromName<PayloadKind>(u"markup"), PayloadKind::markup);
    // Wrong case, empty text and a trailing space are all refused; nothing is trimmed or folded.
    for (const char16_t* text : {u"Markup", u"scalestore", u"", u"markup "}) {
        EXPECT_FALSE(fromName<PayloadKind>(QStringView(text)).has_value());
    }
}
