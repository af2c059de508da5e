/*
 * Exercises History, which keeps undo and redo stacks of commands paired with their inverses and a
 * name. perform() applies a command to the caller's state and records it; undo() applies the
 * stored inverse and moves the entry to the redo stack, and redo() goes the other way.
 * appendCommitted() records a step that the state already shows. History does not hold the state,
 * so the same object has to be passed to each call for the recorded indexes and inverses to fit.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"

#include "editing/DocumentMarkupState.h"
#include "editing/History.h"

using namespace ostrel;
using namespace ostrel::samples;
using C = MarkupCommand;

namespace {

// Built once and copied into the states, so the ids and snapshots inside the commands match the
// list entries exactly.
const Markup a = sampleMarkup(MarkupKind::rectangle);
const Markup b = sampleMarkup(MarkupKind::ellipse);
const Markup c = sampleMarkup(MarkupKind::line);
const Markup m = sampleMarkup(MarkupKind::cloud);

// Gives a fresh value on each call, so it serves both as the start and as the expected result
// after undoing.
DocumentMarkupState abc() {
    return DocumentMarkupState{{a, b, c}, {}};
}

} // namespace

TEST(History, PerformUndoRedoOfAnAdd) {
    History history;
    DocumentMarkupState state = abc();
    history.perform(C::addMarkup(m), state);

    EXPECT_EQ(state.markups, (QList<Markup>{a, b, c, m}));
    ASSERT_EQ(history.undoStack.size(), 1);
    // Without an index the markup is appended, so the inverse names position 3, the length of the
    // list before the step.
    EXPECT_EQ(history.undoStack[0], (History::Entry{C::addMarkup(m), C::removeMarkup(m.id, m, 3), "Add Cloud"}));
    EXPECT_EQ(history.undoName(), QStringLiteral("Add Cloud"));
    EXPECT_FALSE(history.redoName());

    EXPECT_TRUE(history.undo(state));
    EXPECT_EQ(state, abc());
    EXPECT_FALSE(history.canUndo());
    EXPECT_EQ(history.redoName(), QStringLiteral("Add Cloud"));

    EXPECT_TRUE(history.redo(state));
    EXPECT_EQ(state.markups, (QList<Markup>{a, b, c, m}));
    EXPECT_EQ(history.undoName(), QStringLiteral("Add Cloud"));
    EXPECT_FALSE(history.canRedo());
}

TEST(History, NamesFollowTheStacks) {
    History history;
    DocumentMarkupState state = abc();
    history.perform(C::removeMarkup(a.id, a, 0), state);
    // Page 0 has no scale, so this step leaves the state as it is; it is here for its explicit
    // name.
    history.perform(C::setScale(0, std::nullopt), state, QStringLiteral("Calibrate"));
    EXPECT_EQ(history.undoName(), QStringLiteral("Calibrate"));

    ASSERT_TRUE(history.undo(state));
    EXPECT_EQ(history.undoName(), QStringLiteral("Delete Rectangle"));
    EXPECT_EQ(history.redoName(), QStringLiteral("Calibrate"));
    ASSERT_TRUE(history.undo(state));
    EXPECT_EQ(state, abc());
    EXPECT_FALSE(history.undoName());
    EXPECT_EQ(history.redoName(), QStringLiteral("Delete Rectangle"));

    // Redo takes the last undone step first; the rest of the redo stack stays.
    ASSERT_TRUE(history.redo(state));
    EXPECT_EQ(history.undoName(), QStringLiteral("Delete Rectangle"));
    EXPECT_EQ(history.redoName(), QStringLiteral("Calibrate"));

    // A given name wins, even an empty one.
    history.perform(C::addMarkup(m), state, QString());
    // The name is an optional, so an empty string still counts as a name and differs from having
    // nothing to undo.
    EXPECT_EQ(history.undoName(), QString());
    EXPECT_FALSE(history.canRedo());
}

TEST(History, StepsThatChangeNothingStillCountAndClearRedo) {
    History history;
    DocumentMarkupState state = abc();
    history.perform(C::addMarkup(m), state);
    ASSERT_TRUE(history.undo(state));
    ASSERT_TRUE(history.canRedo());

    // The undo took m out again, so the replacement finds no matching id.
    history.perform(C::replaceMarkup(m, m), state);
    EXPECT_EQ(state, abc());
    EXPECT_EQ(history.undoStack.size(), 1);
    EXPECT_EQ(history.undoName(), QStringLiteral("Edit Cloud"));
    EXPECT_FALSE(history.canRedo());
}

TEST(History, EmptyStacksReportFalseAndChangeNothing) {
    History history;
    DocumentMarkupState state = abc();
    EXPECT_FALSE(history.undo(state));
    EXPECT_FALSE(history.redo(state));
    EXPECT_EQ(state, abc());
    EXPECT_EQ(history, History{});
}

TEST(History, AppendCommittedRecordsWithoutApplying) {
    History history;
    DocumentMarkupState state = abc();
    // Leaves an entry on the redo stack, so that the clearing by appendCommitted() can be seen.
    history.perform(C::addMarkup(m), state);
    history.undo(state);

    Markup edited = b;
    edited.comments = QStringLiteral("live edit");
    // The caller has shown the edit already.
    state.markups[1] = edited;
    const DocumentMarkupState shown = state;
    // The caller passes the inverse as well, because the state already holds the edit and the
    // former b can no longer be read from it.
    history.appendCommitted(C::replaceMarkup(b, edited), C::replaceMarkup(edited, b), QStringLiteral("Comments"));
    EXPECT_EQ(state, shown);
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undoName(), QStringLiteral("Comments"));

    ASSERT_TRUE(history.undo(state));
    EXPECT_EQ(state, abc());
    ASSERT_TRUE(history.redo(state));
    EXPECT_EQ(state, shown);
}

// Redo applies the stored command, undo the inverse stored with it.
TEST(History, GroupsAndScalesUndoAndRedo) {
    Markup length = sampleMarkup(MarkupKind::length, 1);
    History history;
    DocumentMarkupState state{{a, b, length, c}, {}};
    const DocumentMarkupState start = state;

    PageScale scale;
    scale.pointsPerUnit = 10;
    scale.unit = LinearUnit::meter;
    history.perform(C::setScale(1, scale), state);
    // The sample is 100 points long, and at 10 points per metre that makes 10.00 m. The rectangle
    // on another page must stay equal to a.
    EXPECT_EQ(state.markups[2].measurement->display, QStringLiteral("10.00 m"));
    EXPECT_EQ(state.markups[0], a);
    const DocumentMarkupState scaled = state;

    // The higher index goes first; removing a at 0 first would shift b and make its index stale.
    history.perform(C::group({C::removeMarkup(b.id, b, 1), C::removeMarkup(a.id, a, 0)}), state);
    EXPECT_EQ(history.undoName(), QStringLiteral("Delete Markup"));
    EXPECT_EQ(state.markups.size(), 2);

    ASSERT_TRUE(history.undo(state));
    EXPECT_EQ(state, scaled);
    ASSERT_TRUE(history.undo(state));
    EXPECT_EQ(state, start);
    // The text is measured again when the inverse takes the scale away, so it returns to points.
    EXPECT_EQ(state.markups[2].measurement->display, QStringLiteral("100.00 pt"));
    ASSERT_TRUE(history.redo(state));
    ASSERT_TRUE(history.redo(state));
    // The redos replay the oldest step first, so the surviving length carries its scaled
    // measurement.
    EXPECT_EQ(state.markups, (QList<Markup>{scaled.markups[2], c}));
    EXPECT_EQ(state.scale(1), scale);
}

TEST(History, KeepsEveryStep) {
    History history;
    DocumentMarkupState state;
    for (int i = 0; i < 10000; ++i) {
        Markup step = m;
        // The steps are all copies of m; without an id of its own, a copy could not be told from
        // the others when removed by id.
        step.id = QUuid::createUuid();
        history.perform(C::addMarkup(step), state);
    }
    EXPECT_EQ(history.undoStack.size(), 10000);
    EXPECT_EQ(state.markups.size(), 10000);
    // The loop ends when undo() returns false on the empty stack, so it also shows that no step
    // was dropped.
    while (history.undo(state)) {
    }
    EXPECT_TRUE(state.markups.isEmpty());
    EXPECT_EQ(history.redoStack.size(), 10000);
}
