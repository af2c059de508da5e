/*
 * Checks how a workspace keeps the current tool, the style, subject and author it draws with, the
 * saved tool presets, the recent colours and the side panel that goes with a tool. A test usually
 * seeds a settings or preset file, calls start(), acts on the workspace, then compares its answers
 * with what was stored, reading the file itself. Where a value has to outlast the run, restart()
 * follows and the comparison is made again. The last two tests turn to the sessions: changing the
 * tool ends a half-drawn markup, and a session's own wish for another tool is followed only once
 * the event loop runs.
 */
#include <gtest/gtest.h>

#include "WorkspaceFixture.h"
#include "markup/MarkupSamples.h"
#include "session/DocumentSession.h"
#include "support/Json.h"

#include <QCoreApplication>
#include <QSignalSpy>

using namespace kestrin;
using ostrel::EditorTool;
using ostrel::Gearbin;
using ostrel::MarkupKind;
using ostrel::MarkupStyle;
using ostrel::RGBA;
using ostrel::SidePanel;

namespace {

class WorkspaceToolsTest : public kestrin::testing::WorkspaceFixture {
  protected:
    // The default folder holds the presets the workspace writes; tests pass "OstrelMac" to place a
    // file where the former presets are looked for.
    QString presetPath(const QString& folderName = QStringLiteral("Kestrin")) const {
        return dataHome() + QLatin1Char('/') + folderName + QStringLiteral("/gearbin.json");
    }

    // Makes the parent folder first, since a test may seed a file before start() has run.
    // WriteOnly truncates, so seeding twice leaves only the newer bytes, and the QFile closes on
    // return, before a workspace reads the file. A failed ASSERT here leaves only this helper, not
    // the test that called it.
    void writeFile(const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    // The marker for a file that cannot be opened keeps a missing file distinct from an empty one,
    // so a test can expect "(missing)" where nothing should have been written.
    static QByteArray readFile(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(missing)");
    }

    // PresetsComeFromTheFormerFileOnlyWhileOursIsMissing compares the stored file with these bytes
    // exactly, so a change in how the workspace formats its JSON shows up there; the checks that
    // go through decoded() would not notice it.
    static QByteArray encoded(const Gearbin& gearbin) { return *ostrel::json::encode(QJsonValue(gearbin.toJson())); }

    // Empty both for bytes that are not JSON and for JSON that is no preset set. An empty optional
    // never equals a Gearbin, so a bad file fails the comparison instead of being dereferenced.
    static std::optional<Gearbin> decoded(const QByteArray& bytes) {
        const std::optional<QJsonValue> json = ostrel::json::parse(bytes);
        return json ? Gearbin::fromJson(*json) : std::nullopt;
    }

    // The built-in set without its first preset: a set of the user's own.
    static Gearbin userSet() { return Gearbin::defaults().removing(Gearbin::defaults().tools.first().id); }

    // The id is new on each call, so two presets of one kind stay distinct, while the date is a
    // fixed sample. The stroke, width and subject are set by hand so that a test can tell the
    // preset's values have been taken over.
    static ostrel::GearbinTool presetOf(MarkupKind kind) {
        ostrel::GearbinTool preset;
        preset.id = QUuid::createUuid();
        preset.name = QStringLiteral("Mine");
        preset.kind = kind;
        preset.style = MarkupStyle::standard(kind);
        preset.style.stroke = RGBA{0.1, 0.2, 0.3, 1};
        preset.style.lineWidth = 7;
        preset.subject = QStringLiteral("Site note");
        preset.createdAt = ostrel::samples::sampleDate(4);
        return preset;
    }

    // Opens a second store on the settings file, so the answer comes from what was saved and not
    // from the workspace's own list. "(none)" tells a key that was never written from a stored
    // empty list.
    QStringList storedColors() {
        return SettingsStore(settingsPath).value(Settings::recentColors).value_or(QStringList{"(none)"});
    }
};

// The hex form has neither alpha nor anything finer than 8 bits a channel, so lists compared this
// way match even when the colours differ in those.
QStringList hexes(const QList<RGBA>& colors) {
    QStringList list;
    for (const RGBA& c : colors) {
        list.append(c.hexRGB());
    }
    return list;
}

} // namespace

TEST_F(WorkspaceToolsTest, ToolContextTakesTheToolsStyleSubjectAndSwitches) {
    start();
    MarkupStyle text = MarkupStyle::standard(MarkupKind::textBox);
    text.fontColor = RGBA::red;
    text.stroke = RGBA::blue;
    text.fill = RGBA::yellow;
    text.lineWidth = 3;
    // Starts from the current map and replaces one entry, so the rectangle keeps the standard
    // style that three of the cases below expect.
    QMap<MarkupKind, MarkupStyle> styles = workspace->toolStyles();
    styles.insert(MarkupKind::textBox, text);
    workspace->setToolStyles(styles);
    workspace->setSubjectOverrides({{MarkupKind::textBox, QStringLiteral("RFI")}});

    // What the typewriter makes of the text box style: the stroke takes the font colour, here red
    // in place of blue, the yellow fill goes and the width of 3 becomes 0. The stored text box
    // style must stay as it was, since the textBox case expects it whole.
    MarkupStyle typed = text;
    typed.stroke = RGBA::red;
    typed.fill = std::nullopt;
    typed.lineWidth = 0;
    struct Case {
        EditorTool tool;
        MarkupStyle style;
        std::optional<QString> subject;
    };
    // The typewriter shares the text box's subject because both tools make that kind of markup.
    // Pointer and hand make none, and their context falls back to the rectangle's style without a
    // subject.
    const Case cases[] = {
        {EditorTool::typewriter, typed, QStringLiteral("RFI")},
        {EditorTool::textBox, text, QStringLiteral("RFI")},
        {EditorTool::rectangle, MarkupStyle::standard(MarkupKind::rectangle), std::nullopt},
        {EditorTool::pointer, MarkupStyle::standard(MarkupKind::rectangle), std::nullopt},
        {EditorTool::hand, MarkupStyle::standard(MarkupKind::rectangle), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.tool).toStdString());
        workspace->setTool(c.tool);
        const ostrel::ToolContext context = workspace->toolContext();
        EXPECT_EQ(context.tool, c.tool);
        EXPECT_EQ(context.style, c.style);
        EXPECT_EQ(context.subject, c.subject);
        EXPECT_EQ(context.author, QStringLiteral("Jane Account"));
        EXPECT_FALSE(context.shift);
        EXPECT_EQ(context.scaleFactor, 1);
        EXPECT_FALSE(context.snapGrid || context.snapContent || context.snapMarkup);
        EXPECT_TRUE(context.reuse);
    }

    // Two of the three snaps are turned on and the third left off, so a switch that lands in the
    // wrong field of the context is caught.
    workspace->setSnapToGrid(true);
    workspace->setSnapToMarkup(true);
    workspace->setReuseMarkup(false);
    const ostrel::ToolContext switched = workspace->toolContext();
    EXPECT_TRUE(switched.snapGrid);
    EXPECT_FALSE(switched.snapContent);
    EXPECT_TRUE(switched.snapMarkup);
    EXPECT_FALSE(switched.reuse);
}

TEST_F(WorkspaceToolsTest, AuthorIsTheSettingThenTheFullNameThenAuthor) {
    struct Case {
        const char* settings;
        QString fullName;
        QString expected;
    };
    // Both sources are trimmed, and one holding only white space counts as absent. "  Sam Lee \n"
    // gives "Sam Lee"; a setting of three spaces falls through to the full name, which loses its
    // leading space and its tab; when both are blank the answer is "Author".
    const Case cases[] = {
        {"kestrin.authorName=\"  Sam Lee \\n\"\n", "Jane Account", "Sam Lee"},
        {"kestrin.authorName=\"   \"\n", " Jane Account\t", "Jane Account"},
        {"kestrin.authorName=\"  \\n \"\n", "  ", "Author"},
        {"", "", "Author"},
        {"", "Jane Account", "Jane Account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        fullName = c.fullName;
        start(c.settings);
        EXPECT_EQ(workspace->authorName(), c.expected);
        EXPECT_EQ(workspace->toolContext().author, c.expected);
    }
    // Read afresh for every context: a name set in the Settings window counts at once.
    settings->setValue(Settings::authorName, QStringLiteral("Pat"));
    EXPECT_EQ(workspace->toolContext().author, QStringLiteral("Pat"));
}

TEST_F(WorkspaceToolsTest, TheFormerAuthorNameIsCarriedOverOnlyWhileOursHoldsNone) {
    struct Case {
        const char* settings;
        std::optional<QString> expected;
    };
    // An empty name is still a name: an empty former one is carried over as empty, and an empty
    // current one keeps "Old Name" out. In Qt a null QString equals an empty one, so QString()
    // stands for a stored empty name and nullopt for no stored key.
    const Case cases[] = {
        {"ostrelMac.authorName=Old Name\n", QStringLiteral("Old Name")},
        {"ostrelMac.authorName=\"\"\n", QString()},
        {"kestrin.authorName=\"\"\nostrelMac.authorName=Old Name\n", QString()},
        {"kestrin.authorName=New Name\nostrelMac.authorName=Old Name\n", QStringLiteral("New Name")},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The settings file as start() is expected to have laid it down, header included. It
        // matters only in the last case, where there is nothing to carry over and the file must
        // stay byte for byte the same.
        const QByteArray before = QByteArray("[General]\n") + c.settings;
        start(c.settings);
        EXPECT_EQ(settings->value(Settings::authorName), c.expected);
        if (!c.expected) {
            EXPECT_EQ(settingsBytes(), before) << "nothing written";
        }
        // A second start must neither lose the carried name nor let the former key win over a
        // name, even an empty one, that is already held.
        restart();
        EXPECT_EQ(settings->value(Settings::authorName), c.expected) << "the same at the next start";
    }
    // The former key stays.
    EXPECT_EQ(SettingsStore(folder.filePath("Kestrin-1.ini")).value(Settings::formerAuthorName),
              QStringLiteral("Old Name"));
}

TEST_F(WorkspaceToolsTest, SelectingAToolShowsPropertiesForMarkupTools) {
    start();
    workspace->newDocument();
    DocumentSession& session = *workspace->active();
    QSignalSpy hints(&session, &DocumentSession::statusHintChanged);
    // A hint is put up first so that its disappearance can be put down to selecting the tool.
    session.setStatusHint(QStringLiteral("Markup is locked."));

    workspace->selectTool(EditorTool::pointer);
    EXPECT_EQ(workspace->tool(), EditorTool::pointer);
    EXPECT_EQ(session.statusHint(), QString());
    EXPECT_EQ(workspace->rightPanel(), std::nullopt) << "tools without a kind leave the panels";
    EXPECT_FALSE(storedValues().contains("kestrin.rightPanel"));

    workspace->selectTool(EditorTool::cloud);
    EXPECT_EQ(workspace->tool(), EditorTool::cloud);
    EXPECT_EQ(workspace->rightPanel(), SidePanel::properties);
    EXPECT_EQ(storedValues().value("kestrin.rightPanel"), "properties");
    EXPECT_EQ(storedValues().value("kestrin.rightPanelCollapsed"), "false");

    // With another panel already open, a tool without a kind must leave that choice alone and not
    // merely refrain from opening one.
    workspace->setRightPanel(SidePanel::search);
    workspace->selectTool(EditorTool::hand);
    EXPECT_EQ(workspace->rightPanel(), SidePanel::search);
    EXPECT_EQ(workspace->leftPanel(), SidePanel::thumbnails);
    EXPECT_EQ(workspace->bottomPanel(), SidePanel::markups);

    // Without a tab there is no session to tell.
    workspace->close(session.id());
    workspace->selectTool(EditorTool::rectangle);
    EXPECT_EQ(workspace->tool(), EditorTool::rectangle);
}

TEST_F(WorkspaceToolsTest, PresetsComeFromTheFormerFileOnlyWhileOursIsMissing) {
    writeFile(presetPath("OstrelMac"), encoded(userSet()));
    start();
    EXPECT_EQ(workspace->gearbin(), userSet());
    EXPECT_EQ(readFile(presetPath()), encoded(userSet()));

    // The former file now has ten presets against the eight in ours, so a second import would show
    // in the count as well as the contents.
    writeFile(presetPath("OstrelMac"), encoded(Gearbin::defaults().adding(presetOf(MarkupKind::pen))));
    restart();
    EXPECT_EQ(workspace->gearbin(), userSet()) << "the former file is ignored once ours exists";
}

TEST_F(WorkspaceToolsTest, ACorruptPresetFileGivesTheBuiltInOnesAndIsKept) {
    // This is well-formed JSON, so it gets past the parser and is turned down only when read as a
    // preset set. That is the path a file with unfamiliar entries takes.
    const QByteArray corrupt = R"({"tools": [{"kind": "rectangle", "name": "from a newer version"}]})";
    writeFile(presetPath(), corrupt);
    start();
    ASSERT_EQ(workspace->gearbin(), Gearbin::defaults());
    ASSERT_EQ(workspace->gearbin().tools.size(), 9);
    EXPECT_EQ(readFile(presetPath()), corrupt) << "reading writes nothing";

    // The first change is what replaces the unreadable file, and its old bytes must move to .bak
    // at that moment. Nine built-in presets less one leaves eight, in memory and on disk.
    workspace->removeTool(Gearbin::defaults().tools.at(3).id);
    EXPECT_EQ(workspace->gearbin().tools.size(), 8);
    const std::optional<Gearbin> written = decoded(readFile(presetPath()));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, workspace->gearbin());
    EXPECT_EQ(readFile(presetPath() + ".bak"), corrupt);

    // A removal of an id no preset has still writes the file.
    QFile::remove(presetPath());
    // The file was deleted just above, so finding it again proves that this call wrote it.
    workspace->removeTool(QUuid::createUuid());
    EXPECT_EQ(decoded(readFile(presetPath())), workspace->gearbin());

    // The .bak made by the first change has to survive the later writes, this restore included, or
    // the user's unreadable file would be lost.
    workspace->restoreDefaultTools();
    EXPECT_EQ(workspace->gearbin(), Gearbin::defaults());
    EXPECT_EQ(decoded(readFile(presetPath())), Gearbin::defaults());
    EXPECT_EQ(readFile(presetPath() + ".bak"), corrupt);
}

// Restore and Delete ask first: Cancel leaves the presets and their file exactly as they were;
// Restore keeps the file it replaces as gearbin.json.bak.
TEST_F(WorkspaceToolsTest, RestoreAndDeleteAskFirstAndRestoreKeepsTheFileItReplaces) {
    struct Case {
        const char* name;
        bool restore;
        bool confirmed;
    };
    const Case cases[] = {
        {"Restore, cancelled", true, false},
        {"Restore", true, true},
        {"Delete, cancelled", false, false},
        {"Delete", false, true},
    };
    // Index 2 here is index 3 of the built-in set, as userSet() drops the first. Looking presets
    // up by id across separate calls works only because defaults() gives the same ids each time.
    const ostrel::GearbinTool doomed = userSet().tools.at(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The confirmed Restore leaves a .bak behind, and the Delete cases after it expect none,
        // so each round starts without one.
        QFile::remove(presetPath() + ".bak");
        writeFile(presetPath(), encoded(userSet()));
        start();
        // Read after start(), so a cancelled case is measured against the file exactly as it stood
        // when the question was asked.
        const QByteArray before = readFile(presetPath());
        ui.confirmations.clear();
        ui.confirmAnswers = {c.confirmed};

        if (c.restore) {
            workspace->restoreDefaultToolsAfterAsking();
        } else {
            workspace->removeToolAfterAsking(doomed.id);
        }

        const FakeUiServices::Confirmation asked =
            c.restore ? FakeUiServices::Confirmation{AlertText::restoreDefaultTools(), "Restore", ActionKind::destructive}
                      : FakeUiServices::Confirmation{AlertText::deleteTool(doomed.name), "Delete", ActionKind::destructive};
        EXPECT_EQ(ui.confirmations, QList<FakeUiServices::Confirmation>{asked});
        // Cancelling keeps the user's eight presets, a confirmed Restore gives the nine built-in
        // ones, and a confirmed Delete leaves seven.
        const Gearbin expected = !c.confirmed ? userSet() : c.restore ? Gearbin::defaults() : userSet().removing(doomed.id);
        EXPECT_EQ(workspace->gearbin(), expected);
        if (c.confirmed) {
            EXPECT_EQ(decoded(readFile(presetPath())), expected);
        } else {
            EXPECT_EQ(readFile(presetPath()), before);
        }
        // Only a confirmed Restore makes a backup; a confirmed Delete rewrites the preset file
        // without one.
        EXPECT_EQ(readFile(presetPath() + ".bak"), c.confirmed && c.restore ? before : QByteArray("(missing)"));
    }
    EXPECT_EQ(AlertText::restoreDefaultTools(),
              (AlertText{"Restore the default tools?", "Your saved tools will be removed."}));
}

TEST_F(WorkspaceToolsTest, CapturingAppendsStoresAndShowsTheGearbin) {
    start();
    const QDateTime now(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC);
    // A fixed clock lets createdAt be compared exactly. The time is captured by value, so the
    // function does not depend on the local variable.
    workspace->setClock([now] { return now; });
    ostrel::Markup markup = ostrel::samples::sampleMarkup(MarkupKind::cloud);
    markup.style.stroke = RGBA::blue;
    markup.subject = QStringLiteral("Revision");
    QSignalSpy changes(workspace.get(), &WorkspaceModel::gearbinChanged);

    workspace->captureTool(markup);
    ASSERT_EQ(workspace->gearbin().tools.size(), Gearbin::defaults().tools.size() + 1);
    // A copy, not a reference into the workspace's list, because it is compared again after the
    // restart. That last comparison covers the whole preset, including its id and date, after a
    // trip through the file.
    const ostrel::GearbinTool added = workspace->gearbin().tools.last();
    EXPECT_EQ(added.kind, MarkupKind::cloud);
    EXPECT_EQ(added.style, markup.style);
    EXPECT_EQ(added.subject, QStringLiteral("Revision"));
    EXPECT_EQ(added.createdAt, now);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(decoded(readFile(presetPath())), workspace->gearbin());
    EXPECT_EQ(workspace->rightPanel(), SidePanel::tools);
    EXPECT_EQ(storedValues().value("kestrin.rightPanel"), "tools");

    restart();
    EXPECT_EQ(workspace->gearbin().tools.last(), added);
}

TEST_F(WorkspaceToolsTest, ApplyingAPresetSelectsTheToolMakingItsKind) {
    struct Case {
        MarkupKind kind;
        EditorTool tool;
    };
    // The first two kinds are the telling ones: a text box preset selects the typewriter and not
    // the textBox tool, and a length preset selects the dimension tool.
    const Case cases[] = {
        {MarkupKind::textBox, EditorTool::typewriter}, {MarkupKind::length, EditorTool::dimension},
        {MarkupKind::area, EditorTool::area},          {MarkupKind::cumulus, EditorTool::cumulus},
        {MarkupKind::pen, EditorTool::pen},
    };
    start();
    workspace->newDocument();
    DocumentSession& session = *workspace->active();
    const ostrel::Markup markup = ostrel::samples::sampleMarkup(MarkupKind::rectangle);
    session.perform(ostrel::MarkupCommand::addMarkup(markup));
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.kind).toStdString());
        // The selection and the panel are put back each round; otherwise the checks that apply()
        // clears one and opens the other would pass on what the previous case left.
        session.setSelection({markup.id});
        workspace->setRightPanel(std::nullopt);
        const ostrel::GearbinTool preset = presetOf(c.kind);
        workspace->apply(preset);
        EXPECT_EQ(workspace->tool(), c.tool);
        // The preset's style is stored whole under its kind. For the text box that holds although
        // the typewriter is selected, whose context changes stroke, fill and width only as it is
        // built.
        EXPECT_EQ(workspace->toolStyles().value(c.kind), preset.style);
        EXPECT_EQ(workspace->subjectOverrides().value(c.kind), preset.subject);
        EXPECT_TRUE(session.selection().isEmpty());
        EXPECT_EQ(workspace->rightPanel(), SidePanel::properties);
        EXPECT_EQ(workspace->toolContext().subject, preset.subject);
    }
    EXPECT_FALSE(QFile::exists(presetPath())) << "applying a preset writes no file";
}

TEST_F(WorkspaceToolsTest, RecentColors) {
    start();
    const RGBA red{1, 0, 0, 1};
    // Alpha 0.01 is treated like fully transparent and not remembered, whereas the 0.5 used
    // further down is, and is stored as opaque.
    workspace->rememberColor(RGBA{0.5, 0.5, 0.5, 0.01});
    workspace->rememberColor(RGBA{0.5, 0.5, 0.5, 0});
    EXPECT_TRUE(workspace->recentColors().isEmpty());
    EXPECT_FALSE(storedValues().contains("kestrin.recentColors"));

    workspace->rememberColor(RGBA{0.2, 0.4, 0.6, 0.5});
    EXPECT_EQ(workspace->recentColors(), (QList<RGBA>{RGBA{0.2, 0.4, 0.6, 1}}));
    workspace->rememberColor(red);
    // The same hex at another alpha or below the hex precision is the same colour.
    workspace->rememberColor(RGBA{0.2, 0.4, 0.6001, 0.3});
    // 0.6001 × 255 is about 153.03, which rounds to 153, or 99 in hex, just as 0.6 does. Both are
    // therefore #336699, and the newer value replaces the older one at the front instead of adding
    // a third entry.
    EXPECT_EQ(workspace->recentColors(), (QList<RGBA>{RGBA{0.2, 0.4, 0.6001, 1}, red}));
    EXPECT_EQ(storedColors(), (QStringList{"#336699", "#FF0000"}));

    // Ten new blues join the two colours already held, which makes exactly 12: #00000A down to
    // #000001, then #336699, then red. One more pushes red out and leaves #336699 last.
    for (int i = 1; i <= 10; ++i) {
        workspace->rememberColor(RGBA{0, 0, i / 255.0, 1});
    }
    ASSERT_EQ(workspace->recentColors().size(), 12);
    EXPECT_EQ(workspace->recentColors().first().hexRGB(), "#00000A");
    EXPECT_EQ(workspace->recentColors().last(), red) << "12 kept";
    workspace->rememberColor(RGBA{0, 0, 11 / 255.0, 1});
    ASSERT_EQ(workspace->recentColors().size(), 12);
    EXPECT_EQ(workspace->recentColors().first().hexRGB(), "#00000B");
    EXPECT_EQ(workspace->recentColors().last().hexRGB(), "#336699") << "the 13th drops the oldest";
    const QStringList stored = storedColors();
    EXPECT_EQ(stored, hexes(workspace->recentColors()));

    // Compared as hex because the file holds no more than that: the blue channel remembered as
    // 0.6001 can only come back as 0.6.
    restart();
    EXPECT_EQ(hexes(workspace->recentColors()), stored);
}

TEST_F(WorkspaceToolsTest, RestoringRecentColorsSkipsWhatIsNoColour) {
    start(R"(kestrin.recentColors="[\"#FF0000\", \"nope\", \"00ff00\", \"#12\", \"\", \"#0000FF80\", \"#FF0000\"]")"
          "\n");
    // Of the seven entries "nope", "#12" and the empty one are dropped. A missing # is accepted,
    // the last two digits of "#0000FF80" are ignored, and the repeated red stays, since loading
    // does not merge duplicates as remembering a colour does.
    EXPECT_EQ(hexes(workspace->recentColors()), (QStringList{"#FF0000", "#00FF00", "#0000FF", "#FF0000"}));
    for (const RGBA& c : workspace->recentColors()) {
        EXPECT_EQ(c.a, 1);
    }
    start("kestrin.recentColors=#FF0000\n");
    EXPECT_TRUE(workspace->recentColors().isEmpty()) << "not a list";
}

TEST_F(WorkspaceToolsTest, SelectingAToolDropsTheActiveGesture) {
    start();
    workspace->newDocument();
    DocumentSession& session = *workspace->active();
    workspace->selectTool(EditorTool::rectangle);
    const ostrel::ToolContext context = workspace->toolContext();
    // The drag is left without its release, so a gesture is under way when the tool changes.
    session.pointerDown(0, {100, 100}, 1, context);
    session.pointerDragged(0, {200, 180}, context);
    ASSERT_FALSE(session.interaction().isNone());

    workspace->selectTool(EditorTool::ellipse);
    EXPECT_TRUE(session.interaction().isNone());
    // The release still arrives after the tool has changed, as it would from a real mouse. It must
    // find no gesture to finish, or a markup the user had abandoned would appear.
    session.pointerUp(0, {200, 180}, workspace->toolContext());
    EXPECT_TRUE(session.state().markups.isEmpty()) << "the dropped drag commits nothing";
}

TEST_F(WorkspaceToolsTest, ToolRequestsOfEveryTabAreFollowedAfterTheirEvent) {
    start();
    workspace->newDocument();
    DocumentSession* background = workspace->active();
    workspace->newDocument();
    DocumentSession* active = workspace->active();
    ASSERT_NE(background, active);
    // With reuse off, finishing a markup makes the session ask for the pointer, and that is the
    // request the test needs.
    workspace->setReuseMarkup(false);
    workspace->selectTool(EditorTool::rectangle);

    // A rectangle drawn in the tab that is not active, as a tiled pane sends it.
    const ostrel::ToolContext context = workspace->toolContext();
    background->pointerDown(0, {100, 100}, 1, context);
    background->pointerDragged(0, {220, 180}, context);
    background->pointerUp(0, {220, 180}, context);
    ASSERT_EQ(background->state().markups.size(), 1);
    ASSERT_EQ(background->toolRequest(), EditorTool::pointer);
    EXPECT_EQ(workspace->tool(), EditorTool::rectangle) << "not within the event that raised it";

    // The workspace takes up the request only when control returns to the event loop, then clears
    // it in the session so that it is not acted on twice.
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->tool(), EditorTool::pointer);
    EXPECT_EQ(background->toolRequest(), std::nullopt);
    EXPECT_EQ(active->toolRequest(), std::nullopt);

    // A request answered before control returns is not followed again.
    background->setToolRequest(EditorTool::cloud);
    // The workspace has to look at the request when its turn comes, not at the value it had when
    // raised; otherwise the withdrawn cloud would be selected here.
    background->setToolRequest(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->tool(), EditorTool::pointer);

    // Nor is one of a tab closed meanwhile.
    background->setToolRequest(EditorTool::line);
    // The tab holds an unsaved rectangle, so it is marked clean to let close() go ahead without
    // asking about saving. The line request is still waiting at that point and must go with the
    // tab.
    background->setDirty(false);
    workspace->close(background->id());
    ASSERT_EQ(workspace->documents().size(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->tool(), EditorTool::pointer);

    // Closing one tab must not stop the workspace from following the requests of the one that
    // remains.
    active->setToolRequest(EditorTool::polygon);
    QCoreApplication::processEvents();
    EXPECT_EQ(workspace->tool(), EditorTool::polygon);
    EXPECT_EQ(active->toolRequest(), std::nullopt);
}
