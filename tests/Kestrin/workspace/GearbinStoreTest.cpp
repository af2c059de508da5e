/*
 * Checks how GearbinStore reads, writes and backs up the preset file, comparing the bytes on disk
 * rather than the store's own view. The fixture points the XDG variables at a temporary folder; a
 * test puts files there with write, runs one or more stores, and looks at the result with read and
 * encoded. Several tests load before they save on the same store, since the point is what happens
 * to the old file when new presets replace it. A fresh GearbinStore stands for the next start of
 * the program.
 */
#include <gtest/gtest.h>

#include "support/Json.h"
#include "workspace/GearbinStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

using namespace kestrin;
using ostrel::Gearbin;

namespace {

class GearbinStoreTest : public ::testing::Test {
  protected:
    QTemporaryDir dataHome;
    // Both values are read while the fixture is constructed, before SetUp changes the variables. A
    // null value means that the variable was not set at all.
    QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    QByteArray savedStateHome = qgetenv("XDG_STATE_HOME");

    void SetUp() override {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        // The state folder lies inside the data folder, so the log ends up in the temporary folder
        // too and goes away with it.
        qputenv("XDG_STATE_HOME", QFile::encodeName(dataHome.filePath("state")));
    }
    void TearDown() override {
        // The first element is spelled as std::pair to fix the element type of the list; the
        // braces after it could not be deduced by themselves.
        for (const auto& [name, value] : {std::pair{"XDG_DATA_HOME", savedDataHome}, {"XDG_STATE_HOME", savedStateHome}}) {
            // A variable that was not set is removed again, since setting it to an empty value
            // would leave a different environment behind.
            if (value.isNull()) {
                qunsetenv(name);
            } else {
                qputenv(name, value);
            }
        }
    }

    QString path(const QString& relative) const { return dataHome.filePath(relative); }

    void write(const QString& relative, const QByteArray& bytes) {
        // Opening a QFile for writing does not create missing folders, so the parents are made
        // first.
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile file(path(relative));
        // A failed assertion leaves this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray read(const QString& relative) const {
        QFile file(path(relative));
        // The marker keeps a missing file apart from an empty one, which matters where the
        // expected bytes are themselves empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    static QByteArray encoded(const Gearbin& gearbin) {
        return *ostrel::json::encode(QJsonValue(gearbin.toJson()));
    }

    // The defaults with the first one left out: a set that differs from the built-in one.
    static Gearbin userSet() { return Gearbin::defaults().removing(Gearbin::defaults().tools.first().id); }
};

} // namespace

TEST_F(GearbinStoreTest, MissingFileGivesTheDefaultsAndWritesNothing) {
    GearbinStore store;
    EXPECT_EQ(store.filePath(), path("Kestrin/gearbin.json"));
    // The folder is there before load or save is called, while the file is still missing after
    // load.
    EXPECT_TRUE(QFileInfo(path("Kestrin")).isDir());
    EXPECT_EQ(store.load(), Gearbin::defaults());
    EXPECT_FALSE(QFile::exists(store.filePath()));
}

TEST_F(GearbinStoreTest, SavedPresetsReadBack) {
    GearbinStore store;
    store.save(userSet());
    EXPECT_EQ(read("Kestrin/gearbin.json"), encoded(userSet()));
    // A second store has nothing in memory, so the presets must come from the file.
    EXPECT_EQ(GearbinStore().load(), userSet());
}

TEST_F(GearbinStoreTest, FormerFileIsCopiedInOnlyWhileTheNewOneIsMissing) {
    write("OstrelMac/gearbin.json", encoded(userSet()));
    EXPECT_EQ(GearbinStore().load(), userSet());
    EXPECT_EQ(read("Kestrin/gearbin.json"), encoded(userSet()));
    EXPECT_EQ(read("OstrelMac/gearbin.json"), encoded(userSet())) << "the former file stays";

    // Once the new file exists, the former one is ignored.
    write("OstrelMac/gearbin.json", encoded(Gearbin::defaults()));
    // The former file now holds the defaults, so getting the user's set back tells which of the
    // two files was read.
    EXPECT_EQ(GearbinStore().load(), userSet());
}

TEST_F(GearbinStoreTest, UnusableFileIsKeptAsBackupBeforeTheFirstOverwrite) {
    // The cases fail at different depths: no JSON at all, a "tools" value that is no array, an
    // entry with nothing but its kind, and an empty file.
    const QByteArray files[] = {
        "not json at all \xff",
        R"({"tools": 3})",
        R"({"tools": [{"kind": "rectangle"}]})",
        "",
    };
    for (const QByteArray& bytes : files) {
        // Removes the previous round's backup as well. If it stayed, gearbin.json.bak would be
        // taken and the next backup would get another name.
        QDir(path("Kestrin")).removeRecursively();
        write("Kestrin/gearbin.json", bytes);
        GearbinStore store;
        EXPECT_EQ(store.load(), Gearbin::defaults()) << bytes.constData();
        EXPECT_EQ(read("Kestrin/gearbin.json"), bytes) << "reading changes nothing";

        store.save(userSet());
        EXPECT_EQ(read("Kestrin/gearbin.json.bak"), bytes);
        EXPECT_EQ(read("Kestrin/gearbin.json"), encoded(userSet()));

        // Later writes replace the now readable file without a further backup.
        store.save(Gearbin::defaults());
        EXPECT_EQ(read("Kestrin/gearbin.json"), encoded(Gearbin::defaults()));
        // Comparing the whole listing, hidden files included, also shows that no second backup or
        // temporary file is left.
        EXPECT_EQ(QDir(path("Kestrin")).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"gearbin.json", "gearbin.json.bak"}));
    }
}

TEST_F(GearbinStoreTest, BackupTakesTheFirstFreeName) {
    // The plain .bak name and .bak.2 are both taken, so the broken file has to go to .bak.3.
    write("Kestrin/gearbin.json.bak", "first");
    write("Kestrin/gearbin.json.bak.2", "second");
    write("Kestrin/gearbin.json", "{broken");
    GearbinStore store;
    EXPECT_EQ(store.load(), Gearbin::defaults());
    store.save(userSet());
    EXPECT_EQ(read("Kestrin/gearbin.json.bak"), "first");
    EXPECT_EQ(read("Kestrin/gearbin.json.bak.2"), "second");
    EXPECT_EQ(read("Kestrin/gearbin.json.bak.3"), "{broken");
    EXPECT_EQ(read("Kestrin/gearbin.json"), encoded(userSet()));
}

TEST_F(GearbinStoreTest, WhatCannotBeKeptIsNeverOverwritten) {
    // A folder where the file should be cannot be read, copied or replaced.
    ASSERT_TRUE(QDir().mkpath(path("Kestrin/gearbin.json/inside")));
    GearbinStore store;
    EXPECT_EQ(store.load(), Gearbin::defaults());
    store.save(userSet());
    EXPECT_TRUE(QFileInfo(path("Kestrin/gearbin.json/inside")).isDir());
    EXPECT_FALSE(QFile::exists(path("Kestrin/gearbin.json.bak")));
}

// Presets of a kind a newer version added stay in the file as they were and out of the list;
// the others load, and nothing is kept aside as unreadable.
TEST_F(GearbinStoreTest, PresetsOfUnknownKindsAreKeptUntouched) {
    const QJsonObject known = userSet().tools.first().toJson();
    const QJsonObject unknown{{"kind", "hologram"}, {"name", "Future"}, {"sparkle", 11}};
    // The unknown preset is put first, so that its place after saving shows how the two kinds are
    // merged.
    write("Kestrin/gearbin.json", *ostrel::json::encode(QJsonValue(QJsonObject{{"tools", QJsonArray{unknown, known}}})));
    GearbinStore store;
    const Gearbin loaded = store.load();
    ASSERT_EQ(loaded.tools.size(), 1);
    EXPECT_EQ(loaded.tools.first(), userSet().tools.first());
    EXPECT_FALSE(store.unreadableKeptAs());

    store.save(loaded.adding(userSet().tools.last()));
    const QJsonArray written = ostrel::json::parse(read("Kestrin/gearbin.json"))->toObject().value("tools").toArray();
    // One preset was loaded, one was added and one of unknown kind was carried along, which makes
    // three.
    ASSERT_EQ(written.size(), 3);
    // It stood first in the file and is now last: known presets are written ahead of the ones kept
    // for a newer version.
    EXPECT_EQ(written.last(), unknown);
    EXPECT_FALSE(QFile::exists(path("Kestrin/gearbin.json.bak")));
    EXPECT_EQ(GearbinStore().load().tools.size(), 2);
}

// A file that cannot be read is named where it is kept, in the log as well, as soon as it is
// read; reading it again at the next start keeps no second copy.
TEST_F(GearbinStoreTest, AnUnreadableFileIsNamedWhereItIsKept) {
    const QByteArray whole = encoded(userSet());
    // In each case make puts the unusable item in place, and keptAs is the path the store must
    // report. A folder cannot be copied aside, so it is reported where it stands.
    const struct {
        const char* name;
        std::function<void()> make;
        const char* keptAs;
    } cases[] = {
        {"cut short", [&] { write("Kestrin/gearbin.json", whole.left(whole.size() / 2)); }, "Kestrin/gearbin.json.bak"},
        {"folder in its place", [&] { QDir().mkpath(path("Kestrin/gearbin.json/inside")); }, "Kestrin/gearbin.json"},
    };
    for (const auto& c : cases) {
        QDir(path("Kestrin")).removeRecursively();
        QDir(path("state")).removeRecursively();
        c.make();
        // Two stores stand for two starts. The second meets the same bad file and must report the
        // same place without making .bak.2.
        for (int start = 0; start < 2; ++start) {
            GearbinStore store;
            EXPECT_EQ(store.load(), Gearbin::defaults()) << c.name;
            EXPECT_EQ(store.unreadableKeptAs(), path(c.keptAs)) << c.name;
        }
        EXPECT_FALSE(QFile::exists(path("Kestrin/gearbin.json.bak.2"))) << c.name;
        QFile log(path("state/Kestrin/Kestrin.log"));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << c.name;
        // The path of gearbin.json is also the beginning of the .bak path, so this check fits both
        // cases.
        EXPECT_TRUE(log.readAll().contains(QFile::encodeName(path("Kestrin/gearbin.json")))) << c.name;
    }
}
