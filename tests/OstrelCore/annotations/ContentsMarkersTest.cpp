/*
 * Pins the marker text that separates the visible part of a contents string from its payload, and
 * how the two parts are cut and joined. The two constants below are built apart from the tested
 * class, so a changed marker fails here instead of changing the expected values along with it.
 * Splitting is tested first, then joining, and the last check feeds a joined string back through
 * the split.
 */
#include <gtest/gtest.h>

#include "annotations/ContentsMarkers.h"

using namespace ostrel;

namespace {

// The three escaped bytes form one UTF-8 character. A hex escape runs on while hex digits follow,
// so it ends here only because K and O are not hex digits; a name starting with A to F would need
// the literal split in two.
const QString current = QString::fromUtf8("\n\xEF\xBF\xBCKestrin:\n");
const QString legacy = QString::fromUtf8("\n\xEF\xBF\xBCOstrelMac:\n");

} // namespace

TEST(ContentsMarkers, MarkersAreTheExactCharacters) {
    EXPECT_EQ(ContentsMarkers::current(), current);
    EXPECT_EQ(ContentsMarkers::current().toUtf8(), QByteArray("\x0A\xEF\xBF\xBC" "Kestrin:\x0A"));
    EXPECT_EQ(ContentsMarkers::legacy(), legacy);
    EXPECT_EQ(ContentsMarkers::all(), (QStringList{current, legacy}));
}

TEST(ContentsMarkers, SplitsAtCurrentThenLegacyMarker) {
    struct Case {
        QString contents;
        QString visible;
        QString payload;
    };
    // Text without a marker comes back whole as visible, with an empty payload. A marker at the
    // very start gives the opposite: nothing visible, everything after it payload.
    const Case cases[] = {
        {"Fix this" + current + "{\"a\":1}", "Fix this", "{\"a\":1}"},
        {"Fix this" + legacy + "{\"a\":1}", "Fix this", "{\"a\":1}"},
        // The current marker wins even behind a legacy one.
        {"A" + legacy + "old" + current + "new", "A" + legacy + "old", "new"},
        // Only the first current marker cuts.
        {"A" + current + "x" + current + "y", "A", "x" + current + "y"},
        {current + "{}", "", "{}"},
        {"Only text\nwith lines", "Only text\nwith lines", ""},
        {"", "", ""},
        // A marker without its last line feed is no marker.
        {QString::fromUtf8("A\n\xEF\xBF\xBCKestrin:{}"), QString::fromUtf8("A\n\xEF\xBF\xBCKestrin:{}"), ""},
    };
    for (const Case& c : cases) {
        const ContentsMarkers::Split split = ContentsMarkers::split(c.contents);
        EXPECT_EQ(split.visible, c.visible) << c.contents.toStdString();
        EXPECT_EQ(split.payload, c.payload) << c.contents.toStdString();
    }
}

TEST(ContentsMarkers, JoinDropsOldPayloadsAndWritesOnlyTheCurrentMarker) {
    EXPECT_EQ(ContentsMarkers::join("Fix", "{\"v\":1}"), "Fix" + current + "{\"v\":1}");
    EXPECT_EQ(ContentsMarkers::join("Fix", ""), QStringLiteral("Fix"));
    // The old payload goes together with its marker, whichever of the two it was, and an empty new
    // payload leaves no marker behind.
    EXPECT_EQ(ContentsMarkers::join("Fix" + legacy + "{old}", "{new}"), "Fix" + current + "{new}");
    EXPECT_EQ(ContentsMarkers::join("Fix" + current + "{old}", ""), QStringLiteral("Fix"));
    EXPECT_EQ(ContentsMarkers::join("", "{}"), current + "{}");
    // What was joined splits back into its parts.
    const ContentsMarkers::Split back = ContentsMarkers::split(ContentsMarkers::join("12.5 ft\ncheck", "{\"k\":\"a\\/b\"}"));
    EXPECT_EQ(back, (ContentsMarkers::Split{"12.5 ft\ncheck", "{\"k\":\"a\\/b\"}"}));
}
