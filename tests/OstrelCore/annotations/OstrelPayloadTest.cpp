/*
 * Tests the payload envelope: a kind, a version and an optional markup or list of page scales. The
 * first two tests encode a payload, check the order of its members and decode it back to an equal
 * value. The last one feeds handwritten texts to the decoder and separates what it tolerates from
 * what makes the whole payload fail.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"
#include "annotations/OstrelJSON.h"
#include "annotations/OstrelPayload.h"

using namespace ostrel;

namespace {

OstrelPayload markupPayload(const Markup& m) {
    OstrelPayload p;
    p.kind = PayloadKind::markup;
    p.markup = m;
    return p;
}

// A bare markup object without its envelope, to be spliced into the handwritten payload texts
// below.
QString markupJson() { return OstrelJSON::encode(samples::sampleMarkup(MarkupKind::rectangle)); }

} // namespace

TEST(OstrelPayload, MarkupPayloadHasThreeSortedMembersAndRoundTrips) {
    const Markup m = samples::sampleMarkup(MarkupKind::length);
    const QString text = OstrelJSON::encode(markupPayload(m));
    EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"kind":"markup","markup":{)")));
    // The helper sets no version, so the 1 at the end is the default of a new payload.
    EXPECT_TRUE(text.endsWith(QStringLiteral(R"(},"version":1})")));
    // A member without a value is left out entirely, not written as null.
    EXPECT_FALSE(text.contains(QStringLiteral("\"scales\"")));
    EXPECT_EQ(OstrelJSON::decode<OstrelPayload>(text), markupPayload(m));
}

TEST(OstrelPayload, ScaleStoreRoundTripsInEntryOrder) {
    OstrelPayload p;
    p.kind = PayloadKind::scaleStore;
    PageScaleEntry first{0, {}};
    first.scale.pointsPerUnit = 18;
    first.scale.unit = LinearUnit::foot;
    first.scale.label = QStringLiteral("1/4\" = 1'-0\"");
    // The second entry differs from the first only in its page, so the equality check at the end
    // would notice swapped entries.
    PageScaleEntry second = first;
    second.page = 3;
    p.scales = QList<PageScaleEntry>{first, second};
    const QString text = OstrelJSON::encode(p);
    EXPECT_TRUE(text.startsWith(QStringLiteral(R"({"kind":"scaleStore","scales":[{"page":0,)")));
    EXPECT_FALSE(text.contains(QStringLiteral("\"markup\"")));
    EXPECT_EQ(OstrelJSON::decode<OstrelPayload>(text), p);
}

TEST(OstrelPayload, DecodesWhatTheReaderNeeds) {
    struct Case {
        QString text;
        std::optional<PayloadKind> kind; // absent: the whole payload fails
        // This and the fields after it are compared only when decoding succeeds; in the failing
        // rows they are fillers.
        qint64 version;
        bool hasMarkup;
        // Absent means no list at all, while 0 means a list that is present but empty.
        std::optional<qsizetype> scales;
    };
    const QString markup = markupJson();
    // The replacement works in place, so it is done on a copy and the valid text stays usable for
    // the other rows.
    const QString fractional = QString(markup).replace(QStringLiteral("2024-03-05T10:20:30Z"),
                                                       QStringLiteral("2024-03-05T10:20:30.5Z"));
    // If the sample's date ever changed, the replacement would find nothing and the row for
    // fractional seconds would test a valid text.
    ASSERT_NE(fractional, markup);
    // The decoder judges form, not meaning. Versions 7 and -2 pass, a markup payload may lack its
    // markup, null counts as absent and unknown members are skipped. A version of 1.0 is taken as
    // the whole number 1, but 1.5 and the string "1" are refused. A fault deeper down, such as one
    // scale entry without its scale, fails the whole payload and not just that member.
    const Case cases[] = {
        {R"({"version":1,"kind":"markup"})", PayloadKind::markup, 1, false, std::nullopt},
        {R"({"version":7,"kind":"scaleStore","scales":[]})", PayloadKind::scaleStore, 7, false, 0},
        {R"({"version":-2,"kind":"scaleStore","scales":null,"markup":null})", PayloadKind::scaleStore, -2, false,
         std::nullopt},
        {R"({"version":1,"kind":"markup","extra":{"a":[1]},"markup":)" + markup + "}", PayloadKind::markup, 1, true,
         std::nullopt},
        {R"({"version":1.0,"kind":"markup","markup":)" + markup + "}", PayloadKind::markup, 1, true, std::nullopt},
        // Failures of the whole payload.
        {R"({"kind":"markup"})", std::nullopt, 0, false, std::nullopt},
        {R"({"version":1})", std::nullopt, 0, false, std::nullopt},
        {R"({"version":"1","kind":"markup"})", std::nullopt, 0, false, std::nullopt},
        {R"({"version":1.5,"kind":"markup"})", std::nullopt, 0, false, std::nullopt},
        {R"({"version":1,"kind":"Markup"})", std::nullopt, 0, false, std::nullopt},
        {R"({"version":1,"kind":"scales"})", std::nullopt, 0, false, std::nullopt},
        {R"({"version":1,"kind":"markup","markup":)" + fractional + "}", std::nullopt, 0, false, std::nullopt},
        {R"({"version":1,"kind":"markup","markup":{}})", std::nullopt, 0, false, std::nullopt},
        {R"({"version":1,"kind":"scaleStore","scales":[{"page":0}]})", std::nullopt, 0, false, std::nullopt},
        {R"({"version":1,"kind":"scaleStore","scales":{}})", std::nullopt, 0, false, std::nullopt},
        {"{}", std::nullopt, 0, false, std::nullopt},
        {"", std::nullopt, 0, false, std::nullopt},
        {"[]", std::nullopt, 0, false, std::nullopt},
        {"Kestrin", std::nullopt, 0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<OstrelPayload> p = OstrelJSON::decode<OstrelPayload>(c.text);
        // Stops at a mismatch, since the checks below dereference the expected kind. Past this
        // point a missing payload is the expected result and the row is done.
        ASSERT_EQ(p.has_value(), c.kind.has_value()) << c.text.toStdString();
        if (!p) {
            continue;
        }
        EXPECT_EQ(p->kind, *c.kind) << c.text.toStdString();
        EXPECT_EQ(p->version, c.version) << c.text.toStdString();
        EXPECT_EQ(p->markup.has_value(), c.hasMarkup) << c.text.toStdString();
        EXPECT_EQ(p->scales.has_value(), c.scales.has_value()) << c.text.toStdString();
        // The check above only records a mismatch and goes on, so both sides are tested again
        // before they are dereferenced.
        if (p->scales && c.scales) {
            EXPECT_EQ(p->scales->size(), *c.scales);
        }
    }
}
