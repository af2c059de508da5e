/*
 * Checks how a StyleEdit reaches the markups of a document or the default style of a tool. With a
 * selection, applyStyleEdit changes the selected markups that differ, stamps them with the
 * workspace clock and records a single undo step. With an empty selection or no session it changes
 * the style kept for the current tool's markup kind, outside the undo history. currentStyle
 * supplies the style shown to the user, and the bar's bold and italic edits are built from it. The
 * fixture starts a workspace with one open document, and tests put markups in through add before
 * they select and edit.
 */
#include <gtest/gtest.h>

#include "WorkspaceFixture.h"
#include "session/DocumentSession.h"
#include "session/SessionInvariants.h"
#include "session/SessionTestSupport.h"
#include "workspace/StyleEdits.h"

#include <QSignalSpy>

using namespace kestrin;
using ostrel::EditorTool;
using ostrel::History;
using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::MarkupKind;
using ostrel::MarkupLineEnding;
using ostrel::MarkupStrokePattern;
using ostrel::MarkupStyle;
using ostrel::RGBA;

namespace {

const QDateTime editTime(QDate(2026, 7, 1), QTime(12, 0, 5), Qt::UTC);

class StyleEditsTest : public kestrin::testing::WorkspaceFixture {
  protected:
    // Follows the active document: newTab points it at the new one, and the helpers below then
    // work on that.
    DocumentSession* session = nullptr;

    // The base SetUp and start() must come first, since the clock and the new tab need a workspace
    // that is ready.
    void SetUp() override {
        WorkspaceFixture::SetUp();
        start();
        // Milliseconds that the stored dates drop.
        workspace->setClock([] { return editTime.addMSecs(730); });
        newTab();
    }

    void newTab() {
        workspace->newDocument();
        session = workspace->active();
        ASSERT_TRUE(session);
    }

    // Adds the markups as a clean document holds them.
    void add(const QList<Markup>& markups) {
        for (const Markup& m : markups) {
            // The markups go in as ordinary commands, so the undo history need not be empty
            // afterwards. Tests therefore compare step counts with one taken after add.
            session->perform(MarkupCommand::addMarkup(m));
        }
        // Clears the mark left by adding, so that a later isDirty() tells whether the edit itself
        // changed the document.
        session->setDirty(false);
    }

    static Markup markup(MarkupKind kind, int serial, const std::function<void(Markup&)>& change = {}) {
        Markup m = kestrin::testing::markupOn(kind, 0, serial);
        // The default is an empty std::function, and calling one throws, hence the test. An empty
        // setUp in the table below arrives here the same way.
        if (change) {
            change(m);
        }
        return m;
    }

    QSet<QUuid> idsOf(const QList<Markup>& markups) {
        QSet<QUuid> ids;
        for (const Markup& m : markups) {
            ids.insert(m.id);
        }
        return ids;
    }

    // Needs at least one step, because QList::last() must not be called on an empty list. After
    // newTab it looks at the new document's history.
    const History::Entry& lastStep() const { return session->history().undoStack.last(); }
};

} // namespace

// Each row is applied to two selected markups of one kind with an unselected cloud between them.
// The result, the undo name, the step and the invariants are checked after the edit, then the
// markups and invariants again after undo and redo.
TEST_F(StyleEditsTest, EveryEditOnASelectionIsOneStepThatUndoesExactly) {
    const RGBA green = RGBA::green;
    struct Case {
        const char* label;
        StyleEdit edit;
        QString actionName;
        MarkupKind kind;
        std::function<void(Markup&)> setUp;    // the markups before
        // Runs on a copy of the markup that setUp has already changed, so it names just the fields
        // the edit touches. The date is added in the loop.
        std::function<void(Markup&)> expected; // what the edit makes of them
    };
    // The panel and the bar make the same change but may name it differently: removing the fill is
    // "Fill Color" from the panel and "Fill" from the bar.
    const std::vector<Case> cases = {
        {"panel fill", StyleEdits::panelFill(green), "Fill Color", MarkupKind::rectangle, {},
         [&](Markup& m) { m.style.fill = green; }},
        {"panel no fill", StyleEdits::panelFill(std::nullopt), "Fill Color", MarkupKind::rectangle,
         [](Markup& m) { m.style.fill = RGBA::yellow; }, [](Markup& m) { m.style.fill = std::nullopt; }},
        {"bar fill", StyleEdits::barFill(green), "Fill Color", MarkupKind::ellipse, {},
         [&](Markup& m) { m.style.fill = green; }},
        {"bar no fill", StyleEdits::barFill(std::nullopt), "Fill", MarkupKind::ellipse,
         [](Markup& m) { m.style.fill = RGBA::yellow; }, [](Markup& m) { m.style.fill = std::nullopt; }},
        {"stroke", StyleEdits::stroke(RGBA::blue), "Stroke Color", MarkupKind::rectangle, {},
         [](Markup& m) { m.style.stroke = RGBA::blue; }},
        {"font colour", StyleEdits::fontColor(RGBA::blue), "Font Color", MarkupKind::textBox, {},
         [](Markup& m) { m.style.fontColor = RGBA::blue; }},
        {"font", StyleEdits::font("Times-Roman"), "Font", MarkupKind::callout, {},
         [](Markup& m) { m.style.fontName = "Times-Roman"; }},
        {"font size", StyleEdits::fontSize(18), "Font Size", MarkupKind::textBox, {},
         [](Markup& m) { m.style.fontSize = 18.0; }},
        {"line width", StyleEdits::lineWidth(4.5), "Line Width", MarkupKind::polyline, {},
         [](Markup& m) { m.style.lineWidth = 4.5; }},
        {"opacity", StyleEdits::opacity(0.35), "Opacity", MarkupKind::polygon, {},
         [](Markup& m) { m.style.opacity = 0.35; }},
        {"cloud style, no intensity", StyleEdits::lineStyle(MarkupStrokePattern::cloud), "Line Style",
         MarkupKind::rectangle, [](Markup& m) { m.style.cloudIntensity = 0; },
         [](Markup& m) {
             m.style.pattern = MarkupStrokePattern::cloud;
             // A cloud of intensity 0 is given 2 when the style is chosen. The next row shows that
             // an intensity already set, 1.5, is left alone.
             m.style.cloudIntensity = 2;
         }},
        {"cloud style, intensity kept", StyleEdits::lineStyle(MarkupStrokePattern::cloud), "Line Style",
         MarkupKind::rectangle, [](Markup& m) { m.style.cloudIntensity = 1.5; },
         [](Markup& m) { m.style.pattern = MarkupStrokePattern::cloud; }},
        {"dashed style", StyleEdits::lineStyle(MarkupStrokePattern::dashed), "Line Style", MarkupKind::rectangle, {},
         [](Markup& m) { m.style.pattern = MarkupStrokePattern::dashed; }},
        {"cloud size", StyleEdits::cloudSize(1.25), "Cloud Size", MarkupKind::rectangle,
         [](Markup& m) { m.style.pattern = MarkupStrokePattern::dashed; },
         [](Markup& m) {
             // Setting a cloud size also switches the pattern, so a dashed rectangle becomes a
             // cloud of 1.25.
             m.style.pattern = MarkupStrokePattern::cloud;
             m.style.cloudIntensity = 1.25;
         }},
        {"invert cloud", StyleEdits::invertCloud(true), "Invert Cloud", MarkupKind::ellipse, {},
         [](Markup& m) {
             // Inverting likewise makes the outline a cloud; the flag is not set on its own.
             m.style.pattern = MarkupStrokePattern::cloud;
             m.style.cloudInverted = true;
         }},
        {"line start", StyleEdits::lineStart(MarkupLineEnding::openArrow), "Line Start", MarkupKind::line, {},
         [](Markup& m) { m.style.lineStart = MarkupLineEnding::openArrow; }},
        {"line end on a line", StyleEdits::lineEnd(MarkupLineEnding::closedArrow), "Line End", MarkupKind::line,
         {},
         [](Markup& m) {
             m.style.lineEnd = MarkupLineEnding::closedArrow;
             // Line and arrow are separate kinds told apart by the end of the line. Giving a line
             // an end makes it an arrow, and taking the end away in the next row makes it a line
             // again. A polyline keeps its kind, and so does a line whose start changes.
             m.kind = MarkupKind::arrow;
         }},
        {"no line end on an arrow", StyleEdits::lineEnd(MarkupLineEnding::none), "Line End", MarkupKind::arrow,
         [](Markup& m) { m.style.lineEnd = MarkupLineEnding::openArrow; },
         [](Markup& m) {
             m.style.lineEnd = MarkupLineEnding::none;
             m.kind = MarkupKind::line;
         }},
        {"line end on a polyline", StyleEdits::lineEnd(MarkupLineEnding::openArrow), "Line End",
         MarkupKind::polyline, {}, [](Markup& m) { m.style.lineEnd = MarkupLineEnding::openArrow; }},
        {"alignment", StyleEdits::alignment(ostrel::MarkupTextAlignment::center), "Alignment", MarkupKind::textBox,
         {}, [](Markup& m) { m.style.textAlignment = ostrel::MarkupTextAlignment::center; }},
        {"panel bold keeps italic", StyleEdits::panelBold(true), "Bold", MarkupKind::textBox,
         [](Markup& m) { m.style.fontName = "Helvetica-Oblique"; },
         [](Markup& m) { m.style.fontName = "Helvetica-BoldOblique"; }},
        {"panel italic keeps bold", StyleEdits::panelItalic(true), "Italic", MarkupKind::callout,
         [](Markup& m) { m.style.fontName = "Times-Bold"; },
         [](Markup& m) { m.style.fontName = "Times-BoldItalic"; }},
        {"panel bold off", StyleEdits::panelBold(false), "Bold", MarkupKind::textBox,
         [](Markup& m) { m.style.fontName = "Helvetica-Bold"; },
         [](Markup& m) { m.style.fontName = "Helvetica"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh document for each row keeps markups and undo steps of earlier rows out of the
        // comparison.
        newTab();
        // The cloud at index 1 is never selected. It must come through unchanged, date included,
        // and the order of the list must hold.
        const QList<Markup> markups = {markup(c.kind, 1, c.setUp), markup(MarkupKind::cloud, 2),
                                       markup(c.kind, 3, c.setUp)};
        add(markups);
        // Taken after the markups are added and before the edit, as the reference for the three
        // invariant checks below.
        const kestrin::testing::ForeignAnnotations foreign = kestrin::testing::foreignAnnotations(*session);
        session->setSelection({markups[0].id, markups[2].id});

        EXPECT_EQ(c.edit.actionName, c.actionName);
        workspace->applyStyleEdit(session, c.edit);

        QList<Markup> expected = markups;
        // Indexes 0 and 2 are the selected markups. Comparing whole lists afterwards also catches
        // a change to a field the row does not mention.
        for (int i : {0, 2}) {
            c.expected(expected[i]);
            expected[i].modifiedAt = editTime;
        }
        EXPECT_EQ(session->state().markups, expected);
        EXPECT_EQ(session->undoActionName(), c.actionName);
        EXPECT_TRUE(session->isDirty());
        // Two changed markups are recorded as one group, so a single undo takes both back. One
        // changed markup gives a plain Replace, as the next test shows.
        ASSERT_TRUE(lastStep().forward.as<MarkupCommand::Group>());
        EXPECT_EQ(lastStep().forward.as<MarkupCommand::Group>()->commands.size(), 2u);
        EXPECT_TRUE(kestrin::testing::holdsInvariants(*session, foreign));

        // Undo has to bring back the old dates along with the old style, and redo the stamped
        // ones.
        session->undo();
        EXPECT_EQ(session->state().markups, markups);
        EXPECT_TRUE(kestrin::testing::holdsInvariants(*session, foreign));
        session->redo();
        EXPECT_EQ(session->state().markups, expected);
        EXPECT_TRUE(kestrin::testing::holdsInvariants(*session, foreign));
    }
}

TEST_F(StyleEditsTest, OnlyMarkupsTheEditChangesAreStepped) {
    // The first markup already has the colour that will be applied; the second does not, and is
    // locked.
    const QList<Markup> markups = {markup(MarkupKind::rectangle, 1, [](Markup& m) { m.style.stroke = RGBA::blue; }),
                                   markup(MarkupKind::rectangle, 2, [](Markup& m) { m.isLocked = true; })};
    add(markups);
    session->setSelection(idsOf(markups));
    const qsizetype steps = session->history().undoStack.size();
    // The spies start after add, so its signals are not counted. They do hear the selection change
    // below, so the zero counts also show that selecting emits neither signal.
    QSignalSpy stateChanges(session, &DocumentSession::stateChanged);
    QSignalSpy historyChanges(session, &DocumentSession::historyChanged);

    // Every selected markup already has the colour: nothing at all happens.
    session->setSelection({markups[0].id});
    workspace->applyStyleEdit(session, StyleEdits::stroke(RGBA::blue));
    EXPECT_EQ(session->history().undoStack.size(), steps);
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(stateChanges.count(), 0);
    EXPECT_EQ(historyChanges.count(), 0);

    // Of two, only the one that differs (locked or not) is changed and stamped.
    session->setSelection(idsOf(markups));
    workspace->applyStyleEdit(session, StyleEdits::stroke(RGBA::blue));
    ASSERT_EQ(session->history().undoStack.size(), steps + 1);
    // Two markups are selected but one differs, so the step is a single Replace and not a Group. A
    // group here would mean that the blue one was rewritten too.
    const MarkupCommand::Replace* replace = lastStep().forward.as<MarkupCommand::Replace>();
    ASSERT_TRUE(replace);
    // The step keeps the complete markup from before the edit, which is what undo needs to restore
    // its date as well as its colour.
    EXPECT_EQ(replace->before, markups[1]);
    EXPECT_EQ(replace->after.style.stroke, RGBA::blue);
    EXPECT_TRUE(replace->after.isLocked);
    EXPECT_EQ(session->state().markups[0], markups[0]) << "unchanged, its date too";
    EXPECT_EQ(session->state().markups[1].modifiedAt, editTime);
    EXPECT_EQ(session->undoActionName(), QStringLiteral("Stroke Color"));

    // A selection whose markups are gone does nothing, not even to the tool's style.
    workspace->setTool(EditorTool::rectangle);
    // A copy, so it still holds the old styles if the edit below changes the workspace.
    const auto toolStyles = workspace->toolStyles();
    // A random id that matches no markup. The selection is not empty, so the edit must not fall
    // back to the rectangle tool, although currentStyle does fall back in that case.
    session->setSelection({QUuid::createUuid()});
    workspace->applyStyleEdit(session, StyleEdits::lineWidth(9));
    EXPECT_EQ(session->history().undoStack.size(), steps + 1);
    EXPECT_EQ(workspace->toolStyles(), toolStyles);
}

TEST_F(StyleEditsTest, WithoutSelectionTheToolsDefaultStyleChanges) {
    // This rectangle is not selected. The unchanged step count and clean state below show that a
    // new default does not reach markups already drawn.
    add({markup(MarkupKind::rectangle, 1)});
    const qsizetype steps = session->history().undoStack.size();
    const auto standardStyles = workspace->toolStyles();
    QSignalSpy styleChanges(workspace.get(), &WorkspaceModel::toolStylesChanged);

    workspace->setTool(EditorTool::pointer);
    workspace->applyStyleEdit(session, StyleEdits::lineWidth(6));
    EXPECT_EQ(workspace->toolStyles(), standardStyles) << "the pointer makes no markup";
    EXPECT_EQ(styleChanges.count(), 0);

    workspace->setTool(EditorTool::rectangle);
    workspace->applyStyleEdit(session, StyleEdits::lineWidth(6));
    MarkupStyle rectangle = MarkupStyle::standard(MarkupKind::rectangle);
    rectangle.lineWidth = 6;
    // Comparing the whole map shows that the rectangle entry changed and the other kinds did not.
    auto expected = standardStyles;
    expected.insert(MarkupKind::rectangle, rectangle);
    EXPECT_EQ(workspace->toolStyles(), expected);
    // Tool styles belong to the workspace and not to the document, so changing one adds no undo
    // step and leaves nothing to save.
    EXPECT_EQ(session->history().undoStack.size(), steps);
    EXPECT_FALSE(session->isDirty());
    EXPECT_EQ(workspace->toolContext().style, rectangle) << "new rectangles take it";

    // A line end that would make the scratch line an arrow stays with the line tool.
    workspace->setTool(EditorTool::line);
    // No session is needed when a tool's style is the target. The same edit turns a line markup
    // into an arrow, so the result has to be stored under the tool's own kind and not under the
    // kind the edit leaves behind.
    workspace->applyStyleEdit(nullptr, StyleEdits::lineEnd(MarkupLineEnding::openArrow));
    EXPECT_EQ(workspace->toolStyles().value(MarkupKind::line).lineEnd, MarkupLineEnding::openArrow);
    EXPECT_EQ(workspace->toolStyles().value(MarkupKind::arrow), standardStyles.value(MarkupKind::arrow));

    // A kind without an entry starts from its standard style.
    auto withoutPen = workspace->toolStyles();
    // Removes the pen entry to reach the fallback: the edit must start from the standard pen
    // style, set the opacity to 0.5 and store the result as a new entry.
    withoutPen.remove(MarkupKind::pen);
    workspace->setToolStyles(withoutPen);
    workspace->setTool(EditorTool::pen);
    workspace->applyStyleEdit(nullptr, StyleEdits::opacity(0.5));
    MarkupStyle pen = MarkupStyle::standard(MarkupKind::pen);
    pen.opacity = 0.5;
    EXPECT_EQ(workspace->toolStyles().value(MarkupKind::pen), pen);
}

TEST_F(StyleEditsTest, TheBarsBoldAndItalicToggleTheShownStyle) {
    const QList<Markup> markups = {
        markup(MarkupKind::textBox, 1, [](Markup& m) { m.style.fontName = "Helvetica-Bold"; }),
        markup(MarkupKind::textBox, 2, [](Markup& m) { m.style.fontName = "Helvetica-Oblique"; })};
    add(markups);
    session->setSelection(idsOf(markups));
    // The target is the opposite of the shown style, and all selected markups get that same
    // target; they are not toggled one by one. The first markup is shown and is bold, so bold goes
    // off for both, and the second has nothing to change.
    workspace->applyStyleEdit(session, StyleEdits::barBold(currentStyle(session, *workspace)));
    EXPECT_EQ(session->state().markups[0].style.fontName, QStringLiteral("Helvetica"));
    EXPECT_EQ(session->state().markups[1].style.fontName, QStringLiteral("Helvetica-Oblique"));
    const MarkupCommand::Replace* replace = lastStep().forward.as<MarkupCommand::Replace>();
    ASSERT_TRUE(replace) << "one replace: the second was not bold already";
    EXPECT_EQ(replace->before.id, markups[0].id);
    EXPECT_EQ(session->undoActionName(), QStringLiteral("Bold"));

    // The first markup is now plain Helvetica, so the shown style is not italic and the edit turns
    // italic on. The second is oblique already and stays as it is.
    workspace->applyStyleEdit(session, StyleEdits::barItalic(currentStyle(session, *workspace)));
    EXPECT_EQ(session->state().markups[0].style.fontName, QStringLiteral("Helvetica-Oblique"));
    EXPECT_EQ(session->state().markups[1].style.fontName, QStringLiteral("Helvetica-Oblique"));
    EXPECT_EQ(session->undoActionName(), QStringLiteral("Italic"));

    // Without a selection the tool's default style is toggled.
    session->setSelection({});
    workspace->setTool(EditorTool::callout);
    // The shown style is read again before each edit. The first call sees a regular callout and
    // makes it bold; the second sees bold and takes it off.
    workspace->applyStyleEdit(session, StyleEdits::barBold(currentStyle(session, *workspace)));
    EXPECT_TRUE(workspace->toolStyles().value(MarkupKind::callout).isBold());
    workspace->applyStyleEdit(session, StyleEdits::barBold(currentStyle(session, *workspace)));
    EXPECT_FALSE(workspace->toolStyles().value(MarkupKind::callout).isBold());
}

TEST_F(StyleEditsTest, CurrentStyleIsTheFirstSelectedThenTheToolsThenTheStandard) {
    // Line widths 3, 5 and, for the cloud tool, 7 make it plain which source a style came from.
    const QList<Markup> markups = {markup(MarkupKind::ellipse, 1, [](Markup& m) { m.style.lineWidth = 3; }),
                                   markup(MarkupKind::rectangle, 2, [](Markup& m) { m.style.lineWidth = 5; })};
    add(markups);
    MarkupStyle cloudStyle = MarkupStyle::standard(MarkupKind::cloud);
    cloudStyle.lineWidth = 7;
    auto styles = workspace->toolStyles();
    styles.insert(MarkupKind::cloud, cloudStyle);
    // Without this entry the pen has to fall back to its standard style further down.
    styles.remove(MarkupKind::pen);
    workspace->setToolStyles(styles);
    workspace->setTool(EditorTool::cloud);

    // Selected in reverse: drawing order decides.
    session->setSelection({markups[1].id, markups[0].id});
    EXPECT_EQ(currentStyle(session, *workspace), markups[0].style);
    session->setSelection({markups[1].id});
    EXPECT_EQ(currentStyle(session, *workspace), markups[1].style);

    // An id without a markup counts as no selection here, so the style of the cloud tool is shown.
    session->setSelection({QUuid::createUuid()});
    EXPECT_EQ(currentStyle(session, *workspace), cloudStyle) << "a selection of nothing that exists";
    session->setSelection({});
    EXPECT_EQ(currentStyle(session, *workspace), cloudStyle);
    EXPECT_EQ(currentStyle(nullptr, *workspace), cloudStyle);

    workspace->setTool(EditorTool::pen);
    EXPECT_EQ(currentStyle(session, *workspace), MarkupStyle::standard(MarkupKind::pen));
    // The select tool has no markup kind of its own, so the standard rectangle style stands in.
    workspace->setTool(EditorTool::select);
    EXPECT_EQ(currentStyle(session, *workspace), MarkupStyle::standard(MarkupKind::rectangle));
    // Reading the pen's style must not insert the missing entry; a lookup that adds defaults to
    // the map would fail here.
    EXPECT_EQ(workspace->toolStyles(), styles) << "no side effects";
}
