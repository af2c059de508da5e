/*
 * Checks that a markup shape survives conversion to JSON and back, that the written bytes stay
 * fixed, and that malformed input is refused. Sample shapes go through toJson and json::encode,
 * then json::parse and fromJson, and must compare equal to where they started. The round-trip and
 * decoding checks therefore rest on the equality operator, whose own rules the last test pins
 * down.
 */
#include <gtest/gtest.h>

#include "markup/MarkupGeometry.h"
#include "support/Json.h"

using namespace ostrel;
using G = MarkupGeometry;

namespace {

// An empty result stands both for text that does not parse and for parsed JSON that is no valid
// geometry, so callers cannot tell the two apart.
std::optional<MarkupGeometry> decode(const char* text) {
    const std::optional<QJsonValue> value = json::parse(text);
    return value ? MarkupGeometry::fromJson(*value) : std::nullopt;
}

// Text appears twice because its callout tip is optional and both states must survive. The list is
// kept by hand: a new geometry case that is not added here goes through no round trip. The first
// text holds a slash, which the encoder writes escaped.
QList<MarkupGeometry> oneOfEachCase() {
    return {
        G::Stroke{{{1, 2}, {3.5, -4}, {5, 6}}},
        G::Quads{{{0, 0, 10, 10}, {5, 5, 0, 0}}},
        G::Text{{10, 20, 30, 40}, QStringLiteral("Note / see A-101"), std::nullopt},
        G::Text{{10, 20, 30, 40}, QStringLiteral("Callout"), Vec2{-5, 7.25}},
        G::Ellipse{{1, 2, 3, 4}},
        G::Rectangle{{-1, -2, 3, 4}},
        G::Cloud{{0.5, 0.25, 100, 50}},
        G::Cumulus{{{0, 0}, {10, 0}, {10, 10}}, {20, 20, 40, 10}, QStringLiteral("Revise")},
        G::Line{{0, 0}, {100, 0.125}},
        G::Path{{{0, 0}, {10, 0}, {10, 10}}, true},
        G::Count{{50, 60}, 7},
    };
}

} // namespace

TEST(MarkupGeometry, EveryCaseRoundTripsThroughJsonText) {
    for (const MarkupGeometry& g : oneOfEachCase()) {
        // Encoding and parsing both return optionals, and the ASSERTs end the test before an empty
        // one is dereferenced.
        const std::optional<QByteArray> text = json::encode(g.toJson());
        ASSERT_TRUE(text);
        const std::optional<QJsonValue> parsed = json::parse(*text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(MarkupGeometry::fromJson(*parsed), g) << text->constData();
    }
}

// The comparison is byte for byte, so it also fixes the layout: keys in alphabetical order, no
// spaces, and whole doubles without a decimal point (50, not 50.0). An absent tip leaves out
// calloutTip instead of writing null, while an empty text is still written.
TEST(MarkupGeometry, ExactMemberNames) {
    const std::pair<MarkupGeometry, const char*> cases[] = {
        {G::Count{{50, 60}, 7}, R"({"index":7,"start":{"x":50,"y":60},"type":"count"})"},
        {G::Cumulus{{{0, 0}}, {1, 2, 3, 4}, QStringLiteral("a/b")},
         R"({"points":[{"x":0,"y":0}],"rect":{"height":4,"width":3,"x":1,"y":2},"text":"a\/b","type":"cumulus"})"},
        {G::Text{{1, 2, 3, 4}, QString(), std::nullopt},
         R"({"rect":{"height":4,"width":3,"x":1,"y":2},"text":"","type":"text"})"},
        {G::Text{{1, 2, 3, 4}, QString(), Vec2{5, 6}},
         R"({"calloutTip":{"x":5,"y":6},"rect":{"height":4,"width":3,"x":1,"y":2},"text":"","type":"text"})"},
        {G::Quads{}, R"({"rects":[],"type":"quads"})"},
        {G::Path{{}, false}, R"({"closed":false,"points":[],"type":"path"})"},
        {G::Line{{1, 2}, {3, 4}}, R"({"end":{"x":3,"y":4},"start":{"x":1,"y":2},"type":"line"})"},
    };
    for (const auto& [geometry, expected] : cases) {
        EXPECT_EQ(json::encode(geometry.toJson()), QByteArray(expected));
    }
}

TEST(MarkupGeometry, DecodingMissingNullAndWrongTypedMembers) {
    EXPECT_EQ(decode(R"({"type":"text","rect":{"x":1,"y":2,"width":3,"height":4},"text":"t"})"),
              MarkupGeometry(G::Text{{1, 2, 3, 4}, QStringLiteral("t"), std::nullopt}));
    EXPECT_EQ(decode(R"({"type":"text","rect":{"x":1,"y":2,"width":3,"height":4},"text":"t","calloutTip":null})"),
              MarkupGeometry(G::Text{{1, 2, 3, 4}, QStringLiteral("t"), std::nullopt}));
    // Members of other cases are ignored.
    EXPECT_EQ(decode(R"({"type":"stroke","points":[],"rect":{"x":1,"y":2,"width":3,"height":4}})"),
              MarkupGeometry(G::Stroke{}));
    // Type names are case-sensitive, and required members may be neither missing nor null, unlike
    // calloutTip above. An index must be a whole number in range: 4294967296 is 2^32, which no
    // 32-bit integer can hold.
    const char* bad[] = {
        R"({"points":[]})",
        R"({"type":null,"points":[]})",
        R"({"type":"Stroke","points":[]})",
        R"({"type":"polygon","points":[]})",
        R"({"type":"path","points":[{"x":0,"y":0}]})",
        R"({"type":"path","points":[{"x":0,"y":0}],"closed":null})",
        R"({"type":"path","points":[{"x":0,"y":0}],"closed":"true"})",
        R"({"type":"path","points":[{"x":0}],"closed":true})",
        R"({"type":"stroke","points":{"x":0,"y":0}})",
        R"({"type":"text","rect":{"x":1,"y":2,"width":3,"height":4}})",
        R"({"type":"text","rect":{"x":1,"y":2,"width":3,"height":4},"text":"t","calloutTip":[1,2]})",
        R"({"type":"cumulus","points":[],"textRect":{"x":1,"y":2,"width":3,"height":4},"text":""})",
        R"({"type":"count","at":{"x":1,"y":2},"index":1})",
        R"({"type":"count","start":{"x":1,"y":2},"index":1.5})",
        R"({"type":"count","start":{"x":1,"y":2},"index":4294967296})",
        R"({"type":"line","start":{"x":1,"y":2}})",
        R"({"type":"quads","rects":[null]})",
        R"("line")",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(decode(text)) << text;
    }
}

TEST(MarkupGeometry, TextContentAndEquality) {
    EXPECT_EQ((MarkupGeometry(G::Cumulus{{}, {}, QStringLiteral("Revise")})).textContent(), QStringLiteral("Revise"));
    EXPECT_EQ((MarkupGeometry(G::Text{{}, QStringLiteral("Hi"), std::nullopt})).textContent(), QStringLiteral("Hi"));
    // A shape that carries no text gives an empty optional, which differs from an empty string.
    EXPECT_FALSE((MarkupGeometry(G::Line{{0, 0}, {1, 1}})).textContent());

    // Same payload, different case.
    EXPECT_NE(MarkupGeometry(G::Rectangle{{0, 0, 1, 1}}), MarkupGeometry(G::Cloud{{0, 0, 1, 1}}));
    // Canonically equivalent texts are equal; doubles compare exactly.
    EXPECT_EQ(MarkupGeometry(G::Text{{}, QString::fromUtf8("\u00c5"), std::nullopt}),
              MarkupGeometry(G::Text{{}, QString::fromUtf8("A\u030a"), std::nullopt}));
    // Doubles just above 1 lie about 2.2e-16 apart, so 1 + 1e-15 is a different value, though a
    // comparison with a tolerance would accept it.
    EXPECT_NE(MarkupGeometry(G::Line{{0, 0}, {1, 1}}), MarkupGeometry(G::Line{{0, 0}, {1, 1 + 1e-15}}));
}
