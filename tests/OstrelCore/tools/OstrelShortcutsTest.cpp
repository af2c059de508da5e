/*
 * Holds the shortcut reference, the tool labels and the key lookup to one another. Reference and
 * label texts pass through one small parser that yields a character and two modifier flags, and
 * these go into the lookup, whose answer must be the tool the text belongs to. A separate table
 * pins the lookup directly, including input that picks nothing.
 */
#include <gtest/gtest.h>

#include "tools/OstrelShortcuts.h"

#include <QSet>

using namespace ostrel;
namespace S = ostrel::OstrelShortcuts;

namespace {

// A key text of the reference ("⇧⌥L") as the characters and flags of one key press.
struct KeyPress {
    QString character;
    bool shift = false;
    bool option = false;
};

// Strips leading Shift and Option signs in either order, then demands exactly one remaining
// character. "⇧⌥L" becomes L with both flags set; "⇧" leaves nothing and "⌘S" leaves two
// characters, so both give nullopt.
std::optional<KeyPress> keyPress(QString keys) {
    KeyPress press;
    while (!keys.isEmpty() && (keys.front() == u'⇧' || keys.front() == u'⌥')) {
        (keys.front() == u'⇧' ? press.shift : press.option) = true;
        // Each sign is a single UTF-16 unit, so removing one unit takes the whole sign.
        keys.remove(0, 1);
    }
    if (keys.size() != 1) {
        return std::nullopt;
    }
    press.character = keys;
    return press;
}

} // namespace

TEST(OstrelShortcuts, ReferenceListsInOrder) {
    const QList<S::Entry>& entries = S::referenceEntries();
    ASSERT_EQ(entries.size(), 70);
    const std::pair<const char*, int> runs[] = {{"Markup", 20}, {"Measure", 9}, {"Selection", 7}, {"View", 12},
                                                {"Window", 9},  {"Edit", 7},    {"File", 6}};
    // Runs on across the categories instead of restarting. The counts add up to 70, the size
    // asserted above, so the index stays within the list.
    int at = 0;
    for (const auto& [category, count] : runs) {
        for (int i = 0; i < count; ++i, ++at) {
            EXPECT_EQ(entries[at].category, QString::fromUtf8(category)) << "row " << at + 1;
        }
    }
    EXPECT_EQ(entries.front().name, QStringLiteral("Arrow"));
    EXPECT_EQ(entries.back().name, QStringLiteral("Close"));
    // Index 20 is the first row after the 20 Markup rows.
    EXPECT_EQ(entries[20], (S::Entry{QStringLiteral("Measure"), QStringLiteral("Measure / Length"),
                                     QStringLiteral("M / ⇧⌥L"), EditorTool::length}));
    EXPECT_EQ(entries[10].id(), QStringLiteral("Markup|Pen|P"));
    // The key is the minus sign U+2212, not the ASCII hyphen, which looks much the same in source
    // text.
    EXPECT_EQ(entries[35].keys, QString(QChar(0x2212)));
    EXPECT_EQ(entries[35].name, QStringLiteral("Zoom Out"));
    EXPECT_EQ(entries[67].keys, QStringLiteral("⇧⌘S"));
    QSet<QString> ids;
    for (const S::Entry& entry : entries) {
        ids.insert(entry.id());
        // Command rows carry no tool, tool rows no Command key.
        if (entry.keys.contains(u'⌘')) {
            EXPECT_EQ(entry.tool, std::nullopt) << entry.id().toStdString();
        }
    }
    // As many distinct ids as rows, so no two rows share category, name and keys together.
    EXPECT_EQ(ids.size(), 70);
}

// The list is documentation, the key mapping what acts: every tool row must
// still name keys that pick its tool.
TEST(OstrelShortcuts, EveryToolRowsKeysPickItsTool) {
    // Counted so that the test cannot pass by skipping: a row that lost its tool would otherwise
    // go unnoticed.
    int toolRows = 0;
    for (const S::Entry& entry : S::referenceEntries()) {
        if (!entry.tool) {
            continue;
        }
        ++toolRows;
        // Alternatives are separated by a slash with spaces: "M / ⇧⌥L" yields "M" and "⇧⌥L", and
        // each must pick length on its own.
        const QStringList forms = entry.keys.split(QStringLiteral(" / "));
        for (const QString& form : forms) {
            SCOPED_TRACE(entry.id().toStdString() + " form " + form.toStdString());
            const std::optional<KeyPress> press = keyPress(form);
            ASSERT_TRUE(press);
            EXPECT_EQ(S::tool(press->character, press->shift, press->option), entry.tool);
        }
    }
    EXPECT_EQ(toolRows, 34);
}

TEST(OstrelShortcuts, EveryToolLabelPicksItsToolButSelectWhoseKeyIsThePointers) {
    for (const EditorTool tool : allCases<EditorTool>()) {
        SCOPED_TRACE(name(tool).toStdString());
        const std::optional<QString> label = S::label(tool);
        // The three tools listed have no label. The continue belongs to the outer loop and skips
        // the lookup for them; any other tool, a newly added one too, must have a label that
        // works.
        switch (tool) {
        case EditorTool::zoomRectangle:
        case EditorTool::calibrate:
        case EditorTool::cutout:
            EXPECT_EQ(label, std::nullopt);
            continue;
        default:
            break;
        }
        ASSERT_TRUE(label);
        const std::optional<KeyPress> press = keyPress(*label);
        ASSERT_TRUE(press);
        // Select is labelled V like the pointer, but a key press can pick just one tool, and V
        // goes to the pointer.
        const EditorTool expected = tool == EditorTool::select ? EditorTool::pointer : tool;
        EXPECT_EQ(S::tool(press->character, press->shift, press->option), expected);
    }
    EXPECT_EQ(S::label(EditorTool::select), QStringLiteral("V"));
}

TEST(OstrelShortcuts, KeyToToolByModifiers) {
    struct Case {
        const char* characters;
        bool shift;
        bool option;
        std::optional<EditorTool> expected;
    };
    // A modifier combination without its own tool does not fall back to the plain key: m picks
    // length, yet Shift with m picks nothing. Letter case makes no difference, as the V and v rows
    // show, and text that is not exactly one character gives nullopt.
    const Case cases[] = {
        {"V", false, false, EditorTool::pointer},
        {"V", true, false, EditorTool::hand},
        {"V", false, true, EditorTool::pointer}, // Option alone is no modifier
        {"V", true, true, EditorTool::volume},
        {"v", true, true, EditorTool::volume},
        {"m", false, false, EditorTool::length},
        {"m", true, false, std::nullopt},
        {"m", true, true, std::nullopt},
        {"l", true, false, EditorTool::dimension},
        {"l", true, true, EditorTool::length},
        {"z", true, false, EditorTool::zoom},
        {"z", true, true, std::nullopt},
        {"x", false, false, std::nullopt},
        {"x", true, false, std::nullopt},
        {"x", false, true, std::nullopt},
        {"x", true, true, std::nullopt},
        {"vv", false, false, std::nullopt},
        {"pe", false, false, std::nullopt},
        {"", false, false, std::nullopt},
        {" ", false, false, std::nullopt},
        {"+", false, false, std::nullopt},
        {"\u2212", false, false, std::nullopt},
        {"1", false, false, std::nullopt},
        {"\u0130", false, false, std::nullopt}, // lower-cases to two characters
        {"\u00e9", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S::tool(QString::fromUtf8(c.characters), c.shift, c.option), c.expected)
            << c.characters << " shift " << c.shift << " option " << c.option;
    }
}
