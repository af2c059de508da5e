/*
 * Checks that settings survive a round trip through an INI file and that text from outside is read
 * strictly by type. Some tests write with one SettingsStore and read with a second on the same
 * path; others put raw INI text on disk first and then open a store on it. Strings, lists and
 * numbers read as an optional, so absent differs from empty, while a flag reads as a plain bool.
 * The fixture shares one temporary directory and the current path, which writeFile changes, so a
 * store has to be created after that call.
 */
#include <gtest/gtest.h>

#include "workspace/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace kestrin;

namespace {

class SettingsStoreTest : public ::testing::Test {
  protected:
    // Must stay declared before path, whose initializer calls dir.filePath; members are
    // initialized in declaration order. The directory and its files are removed with the fixture.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Kestrin.ini"));
    int files = 0;

    // A file as a hand edit or another program would leave it. Each is new: QSettings keeps a
    // file it has read while its size and time stay the same.
    void writeFile(const QByteArray& general) {
        // The first call gives Kestrin-1.ini, the second Kestrin-2.ini. Storing the name in path
        // is what lets the test open the file just written.
        path = dir.filePath(QStringLiteral("Kestrin-%1.ini").arg(++files));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // QSettings reads keys of the [General] section without a group prefix, so
        // kestrin.authorName is found under just that name. The data reaches the disk when file is
        // closed at the end of this function, before a store opens it.
        file.write("[General]\n" + general);
    }
};

} // namespace

TEST_F(SettingsStoreTest, StringListsReadBackExactly) {
    // These entries hold characters with a meaning in INI files or QSettings: commas split lists,
    // quotes and backslashes escape, a semicolon starts a comment and a leading @ marks a typed
    // value. The null QString in the fifth list may come back as an empty one, since the two
    // compare equal.
    const QList<QStringList> lists = {
        {},
        {QStringLiteral("/home/a/Plan.pdf")},
        {QStringLiteral("a,b"), QStringLiteral("c")},
        {QStringLiteral("say \"hi\""), QStringLiteral("back\\slash"), QStringLiteral("Grundriß ä 中")},
        {QString(), QStringLiteral(" leading and trailing ")},
        {QStringLiteral("semi;colon=equals#hash"), QStringLiteral("@Invalid()"),
         QStringLiteral("line\nfeed")},
    };
    for (const QStringList& list : lists) {
        {
            // The inner scope destroys the writing store before the file is opened again, so the
            // values come from what was saved. All lists go to the same key and path, so each one
            // must also fully replace the one before.
            SettingsStore store(path);
            store.setValue(Settings::recentFiles, list);
        }
        SettingsStore reopened(path);
        const std::optional<QStringList> read = reopened.value(Settings::recentFiles);
        // Tests presence, not content: the empty list must come back as a list with no entries,
        // not as an absent value.
        ASSERT_TRUE(read) << list.join(u'|').toStdString();
        EXPECT_EQ(*read, list);
    }
}

TEST_F(SettingsStoreTest, ValuesWrittenReadBackAcrossStores) {
    {
        SettingsStore store(path);
        store.setValue(Settings::authorName, QStringLiteral("Smith, Jane \"JS\""));
        // 333.25 has an exact binary form, and the comparison allows no rounding on the way
        // through the text.
        store.setValue(Settings::rightPanelWidth, 333.25);
        store.setValue(Settings::rightPanelCollapsed, true);
        store.setValue(Settings::leftPanelCollapsed, false);
        store.setValue(Settings::tileMode, QStringLiteral("grid"));
    }
    SettingsStore store(path);
    EXPECT_EQ(store.value(Settings::authorName), QStringLiteral("Smith, Jane \"JS\""));
    EXPECT_EQ(store.value(Settings::rightPanelWidth), 333.25);
    EXPECT_TRUE(store.value(Settings::rightPanelCollapsed));
    EXPECT_FALSE(store.value(Settings::leftPanelCollapsed));
    EXPECT_EQ(store.value(Settings::tileMode), QStringLiteral("grid"));
}

TEST_F(SettingsStoreTest, AnEmptyStringIsAValue) {
    SettingsStore store(path);
    // EXPECT_FALSE asks whether the optional holds a value. After the write it must hold an empty
    // string, since nullopt would not equal QString().
    EXPECT_FALSE(store.value(Settings::authorName));
    store.setValue(Settings::authorName, QString());
    EXPECT_EQ(store.value(Settings::authorName), QString());
}

TEST_F(SettingsStoreTest, NumbersAreTextsThatReadAsDoublesOtherThanNaN) {
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The whole text has to be a number apart from spaces around it, so " 72 " gives 72 and "12px"
    // gives nothing. Infinity passes as a value; NaN is treated as absent, and as it never equals
    // itself it could not be compared here anyway.
    const Case cases[] = {
        {"1000", 1000},         {"-3.5", -3.5},
        {" 72 ", 72},           {"1e3", 1000},
        {"inf", inf},           {"-inf", -inf},
        {"nan", std::nullopt},  {"NaN", std::nullopt},
        {"abc", std::nullopt},  {"", std::nullopt},
        {"12px", std::nullopt}, {"1, 2", std::nullopt},
        {"true", std::nullopt}, {"@Invalid()", std::nullopt},
    };
    for (const Case& c : cases) {
        // The text goes in without quotes, so INI rules apply first: "1, 2" becomes a list of two
        // entries and no longer a number.
        writeFile(QByteArray("kestrin.rightPanelWidth=") + c.text + "\n");
        SettingsStore store(path);
        EXPECT_EQ(store.value(Settings::rightPanelWidth), c.expected) << c.text;
    }
}

TEST_F(SettingsStoreTest, OnlyABooleanTrueSetsAFlag) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Just the lowercase word counts. Spellings accepted elsewhere, such as "1" or "yes", leave
    // the flag off, and "true, true" is a list.
    const Case cases[] = {{"true", true}, {"false", false}, {"1", false},         {"TRUE", false},
                          {"yes", false}, {"", false},      {"true, true", false}};
    for (const Case& c : cases) {
        writeFile(QByteArray("kestrin.bottomPanelCollapsed=") + c.text + "\n");
        SettingsStore store(path);
        EXPECT_EQ(store.value(Settings::bottomPanelCollapsed), c.expected) << c.text;
    }
    // The temporary directory is deleted at the end of this statement, so neither the file nor its
    // folder exists when the flag is read. Missing data means false.
    SettingsStore store(QTemporaryDir().filePath(QStringLiteral("missing.ini")));
    EXPECT_FALSE(store.value(Settings::bottomPanelCollapsed));
}

TEST_F(SettingsStoreTest, ValuesOfTheWrongTypeReadAsAbsent) {
    // The unquoted comma turns the author into a list of two. A string list is stored as the text
    // of a JSON array, so a bare path and a JSON object both fail, and @ByteArray yields bytes
    // where a string is wanted.
    writeFile("kestrin.authorName=Smith, Jane\n"
              "kestrin.recentFiles=/home/a/Plan.pdf\n"
              "kestrin.recentColors=[\"#FF0000\", 3]\n"
              "kestrin.openSessionURLs=\"{\\\"a\\\": 1}\"\n"
              "kestrin.leftPanel=@ByteArray(thumbnails)\n");
    SettingsStore store(path);
    EXPECT_FALSE(store.value(Settings::authorName)) << "an INI list is no string";
    EXPECT_FALSE(store.value(Settings::recentFiles));
    EXPECT_FALSE(store.value(Settings::recentColors));
    EXPECT_FALSE(store.value(Settings::openSessionPaths));
    EXPECT_FALSE(store.value(Settings::leftPanel));
}

// The keys are the file format: a file written by hand names them as other programs do.
TEST_F(SettingsStoreTest, ReadsEveryKeyByItsName) {
    // The escapes are undone twice: the C++ literal for recentFiles puts "[\"/r.pdf\"]" in the
    // file, and QSettings turns that into ["/r.pdf"], a JSON array with one path. Some keys differ
    // from the constants that read them: openSessionPaths uses kestrin.openSessionURLs, and the
    // former settings use the ostrelMac prefix. Renaming a key would lose values already saved
    // under it.
    writeFile("kestrin.authorName=Jane\n"
              "ostrelMac.authorName=Old Jane\n"
              "kestrin.recentFiles=\"[\\\"/r.pdf\\\"]\"\n"
              "ostrelMac.recentFiles=\"[\\\"/old.pdf\\\"]\"\n"
              "kestrin.recentColors=\"[\\\"#FF0000\\\"]\"\n"
              "kestrin.openSessionURLs=\"[\\\"/open.pdf\\\"]\"\n"
              "kestrin.tileMode=grid\n"
              "kestrin.leftPanel=bookmarks\n"
              "kestrin.rightPanel=search\n"
              "kestrin.bottomPanel=modelTree\n"
              "kestrin.leftPanelCollapsed=true\n"
              "kestrin.rightPanelCollapsed=true\n"
              "kestrin.bottomPanelCollapsed=true\n"
              "kestrin.lastLeftPanel=layers\n"
              "kestrin.lastRightPanel=tools\n"
              "kestrin.lastBottomPanel=javascript\n"
              "kestrin.leftPanelWidth=201\n"
              "kestrin.rightPanelWidth=302\n"
              "kestrin.bottomPanelHeight=203\n"
              "kestrin.thumbnailWidth=104\n");
    SettingsStore store(path);
    const std::pair<StringSetting, const char*> strings[] = {
        {Settings::authorName, "Jane"},
        {Settings::formerAuthorName, "Old Jane"},
        {Settings::tileMode, "grid"},
        {Settings::leftPanel, "bookmarks"},
        {Settings::rightPanel, "search"},
        {Settings::bottomPanel, "modelTree"},
        {Settings::lastLeftPanel, "layers"},
        {Settings::lastRightPanel, "tools"},
        {Settings::lastBottomPanel, "javascript"},
    };
    for (const auto& [setting, expected] : strings) {
        EXPECT_EQ(store.value(setting), QString::fromUtf8(expected)) << setting.key;
    }
    const std::pair<StringListSetting, const char*> lists[] = {
        {Settings::recentFiles, "/r.pdf"},
        {Settings::formerRecentFiles, "/old.pdf"},
        {Settings::recentColors, "#FF0000"},
        {Settings::openSessionPaths, "/open.pdf"},
    };
    for (const auto& [setting, expected] : lists) {
        EXPECT_EQ(store.value(setting), QStringList{QString::fromUtf8(expected)}) << setting.key;
    }
    // The file sets these to true because a flag with a wrong key would read as false and so be
    // noticed.
    for (const FlagSetting flag :
         {Settings::leftPanelCollapsed, Settings::rightPanelCollapsed, Settings::bottomPanelCollapsed}) {
        EXPECT_TRUE(store.value(flag)) << flag.key;
    }
    // The four values differ, so two sizes with swapped keys would fail.
    const std::pair<NumberSetting, double> numbers[] = {
        {Settings::leftPanelWidth, 201},
        {Settings::rightPanelWidth, 302},
        {Settings::bottomPanelHeight, 203},
        {Settings::thumbnailWidth, 104},
    };
    for (const auto& [setting, expected] : numbers) {
        EXPECT_EQ(store.value(setting), expected) << setting.key;
    }
}
