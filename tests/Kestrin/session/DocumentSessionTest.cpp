/*
 * Exercises a document session through its commands instead of the pointer: performing, undoing
 * and redoing steps, transient edits, published fields, thumbnails and the attached view. A
 * command changes the state, records a step and brings the annotations up to date. A transient
 * edit changes the state without a step, and commitDiff later turns the difference into one.
 * Signal spies count the notifications, and the grid and view fakes count reloads and redraws, so
 * the tests notice superfluous work as well as missing work. Spies are created after the setup,
 * since they count from their creation on.
 */
#include "session/DocumentSession.h"

#include "session/SessionInvariants.h"
#include "session/SessionTestSupport.h"

#include "markup/MarkupTransform.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace kestrin {
namespace {

using namespace testing;
using ostrel::DocumentMarkupState;
using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::MarkupKind;

// Gives each test a session of its own, because the framework builds a new fixture object for
// every test. The session is held by pointer so that a test can destroy it early.
class DocumentSessionTest : public ::testing::Test {
protected:
    std::unique_ptr<DocumentSession> session = sessionOf(pagesWithAnnotations(3));

    // Goes through perform, so each call records a step and marks the document dirty. The returned
    // copy is the markup as it was added and does not follow later edits. Use a new serial for
    // each markup of a test, so that their ids differ.
    Markup add(MarkupKind kind, int page, int serial) {
        const Markup m = markupOn(kind, page, serial);
        session->perform(MarkupCommand::addMarkup(m));
        return m;
    }
};

TEST_F(DocumentSessionTest, StartsCleanWithTheInitialValuesOfItsFields) {
    EXPECT_FALSE(session->isDirty());
    EXPECT_TRUE(session->state().markups.isEmpty() && session->state().scales.isEmpty());
    EXPECT_FALSE(session->canUndo() || session->canRedo());
    EXPECT_EQ(session->pageLayout(), ostrel::PageLayoutMode::continuous);
    // The dashes stand in for coordinates as long as no pointer position has been reported.
    EXPECT_EQ(session->cursorText(), QString::fromUtf8("X: \u2014    Y: \u2014"));
    EXPECT_EQ(session->scaleLabel(), QStringLiteral("No scale"));
    EXPECT_EQ(session->zoomPercent(), 100);
    EXPECT_EQ(session->displayName(), QStringLiteral("Test"));
    EXPECT_FALSE(session->url());
    EXPECT_TRUE(session->savedAutoScales());
    EXPECT_FALSE(session->savedScale());
    EXPECT_TRUE(session->managedObjectNumbers().isEmpty());
    // The pointer is tested first, so the comparison behind it runs only when the store has a
    // document.
    EXPECT_TRUE(session->pageThumbnailStore().document() &&
                *session->pageThumbnailStore().document() == session->pdfDocument());
}

TEST_F(DocumentSessionTest, PerformRecordsOneNamedStepAndMarksTheDocumentDirty) {
    // An absent name lets the session derive one from the command, while an empty name that was
    // given is kept as it is. The two must not be treated alike.
    const struct {
        std::optional<QString> given;
        QString recorded;
    } cases[] = {
        {std::nullopt, QStringLiteral("Add Rectangle")},
        {QStringLiteral("Rectangle"), QStringLiteral("Rectangle")},
        {QString(), QString()},
    };
    int serial = 0;
    for (const auto& c : cases) {
        // Cleared in each round, otherwise the flag left by the round before would satisfy the
        // check below.
        session->setDirty(false);
        QSignalSpy history(session.get(), &DocumentSession::historyChanged);
        session->perform(MarkupCommand::addMarkup(markupOn(MarkupKind::rectangle, 0, ++serial)), c.given);
        EXPECT_EQ(session->undoActionName(), c.recorded);
        EXPECT_TRUE(session->isDirty());
        EXPECT_EQ(history.count(), 1);
    }
    EXPECT_EQ(session->history().undoStack.size(), 3);
}

// Replaces a markup that is not in the document with itself. The state cannot change, yet the step
// is recorded, named after the kind of markup, and the document becomes dirty: perform does not
// look at whether a command had an effect.
TEST_F(DocumentSessionTest, ACommandThatChangesNothingIsStillAStep) {
    const Markup gone = markupOn(MarkupKind::ellipse, 0, 1);
    const DocumentMarkupState before = session->state();
    session->perform(MarkupCommand::replaceMarkup(gone, gone));
    EXPECT_EQ(session->state(), before);
    EXPECT_TRUE(session->isDirty());
    EXPECT_EQ(session->undoActionName(), QStringLiteral("Edit Ellipse"));
}

TEST_F(DocumentSessionTest, UndoingAndRedoingEverythingWalksBackAndForthThroughEveryState) {
    // Holds the state after each step, with the untouched document at index 0. Six steps give
    // seven states, and undo number n must arrive at index 6 - n.
    std::vector<DocumentMarkupState> states{session->state()};
    const Markup a = add(MarkupKind::rectangle, 0, 1);
    states.push_back(session->state());
    const Markup b = add(MarkupKind::pen, 1, 2);
    states.push_back(session->state());
    session->perform(MarkupCommand::setScale(1, quarterInch()));
    states.push_back(session->state());
    session->perform(MarkupCommand::replaceMarkup(a, ostrel::MarkupTransform::translated(a, {10, 5}, std::nullopt)));
    states.push_back(session->state());
    // Undoing this group depends on the order. It leaves the new markup at 0 and the rectangle at
    // 1. Undo must first take out the new one and then put the pen back at 1, giving rectangle,
    // pen. The other way round, the pen would end up before the rectangle.
    session->perform(MarkupCommand::group({MarkupCommand::removeMarkup(b.id, b, 1),
                                           MarkupCommand::addMarkup(markupOn(MarkupKind::count, 2, 3), 0)}));
    states.push_back(session->state());
    session->perform(MarkupCommand::setScale(1, std::nullopt));
    states.push_back(session->state());
    // Taken once before the walk, so every undo and redo is measured against the same set of
    // foreign annotations.
    const ForeignAnnotations foreign = foreignAnnotations(*session);

    // The index is decremented inside the condition, so the body sees 5 down to 0 and the unsigned
    // value is never used after it wraps.
    for (std::size_t i = states.size() - 1; i-- > 0;) {
        session->undo();
        ASSERT_EQ(session->state(), states[i]) << "undo to state " << i;
        EXPECT_TRUE(session->isDirty());
        EXPECT_TRUE(holdsInvariants(*session, foreign));
    }
    EXPECT_FALSE(session->canUndo());
    // Starts at 1, because the session already stands at state 0 after the last undo.
    for (std::size_t i = 1; i < states.size(); ++i) {
        session->redo();
        ASSERT_EQ(session->state(), states[i]) << "redo to state " << i;
        EXPECT_TRUE(holdsInvariants(*session, foreign));
    }
    EXPECT_FALSE(session->canRedo());
}

// The selection is not part of a step. Undo removes ids whose markup has vanished, and redo brings
// the markup back without its place in the selection.
TEST_F(DocumentSessionTest, UndoDropsVanishedMarkupsFromTheSelectionAndRedoDoesNotSelectThemAgain) {
    const Markup kept = add(MarkupKind::rectangle, 0, 1);
    const Markup added = add(MarkupKind::ellipse, 0, 2);
    session->setSelection({kept.id, added.id});
    QSignalSpy selection(session.get(), &DocumentSession::selectionChanged);

    // Takes away the second markup, which is selected, so exactly one id is dropped and one signal
    // sent.
    session->undo();
    EXPECT_EQ(session->selection(), QSet<QUuid>{kept.id});
    EXPECT_EQ(selection.count(), 1);

    // The redo is confirmed by the redo name being gone, while the selection and its signal count
    // stay as they were.
    session->redo();
    EXPECT_EQ(session->selection(), QSet<QUuid>{kept.id});
    EXPECT_EQ(session->redoActionName(), std::nullopt);
    EXPECT_EQ(selection.count(), 1);
    // Nothing left to prune: no signal.
    session->undo();
    EXPECT_EQ(selection.count(), 1);
}

TEST_F(DocumentSessionTest, UndoAndRedoWithoutStepsDoNothing) {
    QSignalSpy history(session.get(), &DocumentSession::historyChanged);
    QSignalSpy state(session.get(), &DocumentSession::stateChanged);
    session->undo();
    session->redo();
    EXPECT_FALSE(session->isDirty());
    // Counts cannot be negative, so a sum of zero means that neither signal was sent.
    EXPECT_EQ(history.count() + state.count(), 0);
}

// The dirty flag is not worked out by comparing with the saved state. Each undo or redo that does
// something sets it, even when the markups end up exactly as saved.
TEST_F(DocumentSessionTest, UndoBackToTheSavedStateLeavesTheDocumentDirty) {
    add(MarkupKind::rectangle, 0, 1);
    session->setDirty(false); // saved here
    add(MarkupKind::line, 0, 2);
    session->undo();
    EXPECT_TRUE(session->isDirty());
    // A second save point, this time approached by a redo and an undo that cancel each other out.
    // The state is the same as before them, and the document is dirty all the same.
    session->setDirty(false);
    session->redo();
    session->undo();
    EXPECT_TRUE(session->isDirty());
}

TEST_F(DocumentSessionTest, TwoSessionsKeepTheirOwnHistories) {
    auto other = sessionOf(pagesWithAnnotations(1));
    add(MarkupKind::rectangle, 0, 1);
    other->perform(MarkupCommand::addMarkup(markupOn(MarkupKind::arrow, 0, 2)));
    // Cleared so that the flag would show if work in the first session reached this one.
    other->setDirty(false);
    const DocumentMarkupState otherState = other->state();
    const ostrel::History otherHistory = other->history();
    QSignalSpy otherSignals(other.get(), &DocumentSession::historyChanged);

    // Ends on an undo, so the first session is empty with one step to redo, while the other one
    // still has its markup and its step to undo.
    session->undo();
    session->redo();
    session->undo();

    EXPECT_TRUE(session->state().markups.isEmpty());
    EXPECT_EQ(session->redoActionName(), QStringLiteral("Add Rectangle"));
    EXPECT_EQ(other->state(), otherState);
    EXPECT_EQ(other->history(), otherHistory);
    EXPECT_FALSE(other->isDirty());
    EXPECT_EQ(otherSignals.count(), 0);
    EXPECT_EQ(other->undoActionName(), QStringLiteral("Add Arrow"));
}

// commitDiff gets former copies and compares each with the markup of the same id in the state. For
// those that differ it records a replacement from the former copy to the present one. The state
// already holds the edit, so neither it nor the dirty flag may be touched.
TEST_F(DocumentSessionTest, CommitDiffRecordsOnlyWhatChanged) {
    const Markup a = add(MarkupKind::rectangle, 0, 1);
    const Markup b = add(MarkupKind::ellipse, 1, 2);
    const Markup c = add(MarkupKind::line, 2, 3);
    Markup a2 = a;
    a2.style.lineWidth = 7;
    Markup b2 = b;
    b2.comments = QStringLiteral("moved");
    // Never added to a session, so no markup in the state has its id.
    const Markup missing = markupOn(MarkupKind::pen, 0, 99);

    // The expected commands follow the order of the copies handed in and not the drawing order.
    // For {b, c, a} the unchanged line is passed over, which leaves the ellipse before the
    // rectangle. A single difference is recorded without a group around it.
    const struct {
        const char* what;
        QList<Markup> shown;  // applied transiently first
        QList<Markup> before; // handed to commitDiff
        std::optional<MarkupCommand> recorded;
    } cases[] = {
        {"all equal", {}, {a, b, c}, std::nullopt},
        {"one changed", {a2}, {a, b}, MarkupCommand::replaceMarkup(a, a2)},
        {"two changed, in the given order", {a2, b2}, {b, c, a},
         MarkupCommand::group({MarkupCommand::replaceMarkup(b, b2), MarkupCommand::replaceMarkup(a, a2)})},
        {"a missing id is skipped", {a2}, {missing, a}, MarkupCommand::replaceMarkup(a, a2)},
        {"only missing ids", {}, {missing}, std::nullopt},
    };
    // Each case works on a new session with the same three markups. The fixture's own session
    // served only to make them.
    for (const auto& k : cases) {
        auto s = sessionOf(pagesWithAnnotations(3));
        for (const Markup& m : {a, b, c}) {
            s->perform(MarkupCommand::addMarkup(m));
        }
        // Puts the edit into the state without a step, as a control does while its value is being
        // changed. An empty list does nothing.
        s->applyTransient(k.shown);
        // The transient edit has set the flag. It is cleared here to show that commitDiff does not
        // set it.
        s->setDirty(false);
        const ostrel::History historyBefore = s->history();
        const DocumentMarkupState state = s->state();
        QSignalSpy history(s.get(), &DocumentSession::historyChanged);
        QSignalSpy stateSignal(s.get(), &DocumentSession::stateChanged);
        QSignalSpy numbers(s.get(), &DocumentSession::managedObjectNumbersChanged);

        s->commitDiff(k.before, QStringLiteral("Line Width"));

        EXPECT_EQ(s->state(), state) << k.what;
        EXPECT_FALSE(s->isDirty()) << k.what;
        EXPECT_EQ(stateSignal.count() + numbers.count(), 0) << k.what;
        // Without a difference the history must be equal as a whole, and no signal may be sent.
        if (!k.recorded) {
            EXPECT_EQ(s->history(), historyBefore) << k.what;
            EXPECT_EQ(history.count(), 0) << k.what;
            continue;
        }
        EXPECT_EQ(history.count(), 1) << k.what;
        // Stops the test if no step was added, because the next check reads the last one.
        ASSERT_EQ(s->history().undoStack.size(), historyBefore.undoStack.size() + 1) << k.what;
        EXPECT_EQ(s->history().undoStack.last().forward, *k.recorded) << k.what;
        EXPECT_EQ(s->undoActionName(), QStringLiteral("Line Width")) << k.what;
        // The step undoes to the state before the transient edit and redoes to the edited one.
        s->undo();
        EXPECT_EQ(s->state().markups, (QList<Markup>{a, b, c})) << k.what;
        s->redo();
        EXPECT_EQ(s->state(), state) << k.what;
    }
}

TEST_F(DocumentSessionTest, ApplyTransientReplacesKnownMarkupsAndStillMarksDirtyForUnknownOnes) {
    const Markup a = add(MarkupKind::rectangle, 0, 1);
    session->setDirty(false);
    const DocumentMarkupState before = session->state();
    const ostrel::History history = session->history();

    // The id is unknown, so no markup changes, but the call still counts as an edit and sets the
    // dirty flag.
    session->applyTransient({markupOn(MarkupKind::pen, 2, 42)});
    EXPECT_EQ(session->state(), before);
    EXPECT_TRUE(session->isDirty());

    Markup wide = a;
    wide.style.lineWidth = 9;
    // Replaces the markup in the state itself and not just in a preview, while the history keeps
    // only the step that added it.
    session->applyTransient({wide});
    EXPECT_EQ(session->state().markups, QList<Markup>{wide});
    EXPECT_EQ(session->history(), history);
    EXPECT_TRUE(holdsInvariants(*session, {}));

    // Nothing given: nothing happens.
    session->setDirty(false);
    session->applyTransient({});
    EXPECT_FALSE(session->isDirty());
}

// A transient edit of many markups finds each one in a single pass: copies in another order than
// the markups, on every page, one id given twice (the later copy wins) and one unknown id. It must
// leave the markups and every annotation key as the same copies applied one at a time do, and its
// step must undo to the former markups and payloads and redo to the edit.
TEST_F(DocumentSessionTest, ATransientEditOfManyActsAsTheCopiesOneAtATimeAndItsStepUndoes) {
    // A twin session that gets the same edits in separate calls. It serves as the reference for
    // the single call with all copies.
    auto oneByOne = sessionOf(pagesWithAnnotations(3));
    QList<Markup> added;
    // Goes through the kinds 0 to 15 and then 0 to 7 again, with eight markups on each of the
    // three pages.
    for (int i = 0; i < 24; ++i) {
        added << add(MarkupKind(i % 16), i % 3, i + 1);
        oneByOne->perform(MarkupCommand::addMarkup(added.back()));
    }
    // Copies the keys of every annotation into ordered maps, so that two sessions can be compared
    // by content and not by the identity of their annotation objects.
    const auto keysById = [](const DocumentSession& s) {
        std::map<QUuid, std::map<QByteArray, PdfValue>> keys;
        const auto map = s.annotationMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            keys[it.key()] = annotationKeys(it.value()->pdfAnnotation());
        }
        return keys;
    };
    // Picks out the Contents entry of each annotation. A missing entry becomes an empty optional,
    // so an entry that appears or vanishes counts as a difference too.
    const auto payloads = [&](const DocumentSession& s) {
        std::map<QUuid, std::optional<PdfValue>> contents;
        for (const auto& [id, keys] : keysById(s)) {
            const auto found = keys.find("Contents");
            contents[id] = found == keys.end() ? std::nullopt : std::optional(found->second);
        }
        return contents;
    };
    // Read before the transient edit, because the annotations change with it.
    const auto payloadsBefore = payloads(*session);
    const DocumentMarkupState before = session->state();

    QList<Markup> copies;
    QList<Markup> selected;
    QList<Markup> expected = added;
    // Takes the positions 23, 21 and so on down to 1: twelve markups in the reverse of the drawing
    // order, touching all three pages. The even positions stay unedited and must come through
    // unchanged.
    for (qsizetype i = added.size() - 1; i >= 0; i -= 2) {
        Markup m = added[i];
        m.style.stroke = ostrel::RGBA{0.1, 0.2, 0.3, 1};
        m.comments = QStringLiteral("edited %1").arg(i);
        copies << m;
        selected << added[i];
        expected[i] = m;
    }
    // The first copy belongs to position 23, so its id now occurs twice in the list. The second
    // copy differs by its line width, which shows which of the two was kept.
    Markup again = copies.front();
    again.style.lineWidth = 11;
    copies << again << markupOn(MarkupKind::pen, 2, 999);
    expected[added.size() - 1] = again;

    session->applyTransient(copies);
    // Applied in list order, so here the later copy of the repeated id wins simply because it is
    // written last. The single call has to reach the same result.
    for (const Markup& copy : copies) {
        oneByOne->applyTransient({copy});
    }
    EXPECT_EQ(session->state().markups, expected);
    EXPECT_EQ(oneByOne->state(), session->state());
    EXPECT_EQ(keysById(*session), keysById(*oneByOne));
    EXPECT_TRUE(holdsInvariants(*session, {}));

    // Hands over the former values in the order of the copies. Both sessions must then record the
    // same step, whichever way the edit came in.
    session->commitDiff(selected, QStringLiteral("Stroke Color"));
    oneByOne->commitDiff(selected, QStringLiteral("Stroke Color"));
    EXPECT_EQ(session->history(), oneByOne->history());
    session->undo();
    oneByOne->undo();
    EXPECT_EQ(session->state(), before);
    // Against the time before the edit only the Contents entries are compared. The full set of
    // keys is compared with the twin, which has gone through the same edit and undo.
    EXPECT_EQ(payloads(*session), payloadsBefore);
    EXPECT_EQ(keysById(*session), keysById(*oneByOne));
    EXPECT_TRUE(holdsInvariants(*session, {}));
    session->redo();
    EXPECT_EQ(session->state().markups, expected);
    EXPECT_TRUE(holdsInvariants(*session, {}));
}

// Which pages each change invalidates, seen by the store's generations and a grid.
TEST_F(DocumentSessionTest, ThumbnailsOfEveryPageWithMarkupsAreInvalidatedAfterAChange) {
    // Passed to the session, which deletes it at its end, so the test does not delete it.
    auto* grid = new FakeGrid(3);
    session->setThumbnailGrid(grid);
    PageThumbnailStore& store = session->pageThumbnailStore();
    // The values are only compared with earlier ones, because what counts is whether they moved
    // and not by how much. Page 5 is included although the document has three pages.
    const auto generations = [&] {
        return std::vector<quint64>{store.generation(0), store.generation(1), store.generation(2),
                                    store.generation(5), store.documentGeneration()};
    };
    // Which of pages 0, 1, 2, 5 and the whole document moved on.
    const auto advanced = [&](const std::vector<quint64>& before) {
        const std::vector<quint64> now = generations();
        std::vector<bool> moved;
        for (std::size_t i = 0; i < now.size(); ++i) {
            moved.push_back(now[i] != before[i]);
        }
        return moved;
    };

    // In a document without markups, a scale set on a page empties the whole store while the grid
    // reloads nothing.
    auto g = generations();
    // No page holds a markup yet, so there are no pages to name, and the store is emptied as a
    // whole instead.
    session->perform(MarkupCommand::setScale(1, quarterInch()));
    EXPECT_EQ(advanced(g), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_TRUE(grid->reloads.empty());
    EXPECT_EQ(grid->fullReloads, 0);

    // A markup on page 5 (beyond the grid) and one on page 0.
    g = generations();
    // The store counts page 5 although the grid has items only for 0 to 2, so the grid is not
    // asked to reload anything.
    const Markup far = add(MarkupKind::rectangle, 5, 1);
    EXPECT_EQ(advanced(g), (std::vector<bool>{false, false, false, true, false}));
    EXPECT_TRUE(grid->reloads.empty());
    const Markup first = add(MarkupKind::rectangle, 0, 2);
    EXPECT_EQ(grid->reloads.back(), (QSet<int>{0}));

    // Every page that holds a markup before or after, not only the changed one.
    g = generations();
    grid->reloads.clear();
    // Only the markup on page 0 moves, yet page 5 advances as well, because it also holds one. The
    // grid gets page 0 alone.
    session->perform(MarkupCommand::replaceMarkup(first, ostrel::MarkupTransform::translated(first, {3, 3}, std::nullopt)));
    EXPECT_EQ(advanced(g), (std::vector<bool>{true, false, false, true, false}));
    EXPECT_EQ(grid->reloads, (std::vector<QSet<int>>{{0}}));

    // A scale on a page without markups leaves that page alone when others hold markups.
    g = generations();
    session->perform(MarkupCommand::setScale(2, quarterInch()));
    EXPECT_EQ(advanced(g), (std::vector<bool>{true, false, false, true, false}));

    // A transient edit: the pages of the given markups, known or not.
    g = generations();
    grid->reloads.clear();
    // The copy names page 1 while the state still has the markup on page 5. The pages are taken
    // from the copies, so 1 advances and 5 does not.
    Markup moved = far;
    moved.pageIndex = 1;
    session->applyTransient({moved, markupOn(MarkupKind::pen, 2, 77)});
    EXPECT_EQ(advanced(g), (std::vector<bool>{false, true, true, false, false}));
    EXPECT_EQ(grid->reloads, (std::vector<QSet<int>>{{1, 2}}));

    // Undo and redo: everything, and the whole grid.
    g = generations();
    // The latest step is the scale on page 2, since the transient edit recorded none. Undoing even
    // this small step renews every page and reloads the whole grid.
    session->undo();
    EXPECT_EQ(advanced(g), (std::vector<bool>{true, true, true, true, true}));
    EXPECT_EQ(grid->fullReloads, 1);
    session->redo();
    EXPECT_EQ(grid->fullReloads, 2);
}

TEST_F(DocumentSessionTest, AGridThatIsGoneIsSkippedAndAKeptGridGoesWithTheSession) {
    // A QPointer becomes null when its object is deleted, so it can tell later whether the grid
    // still exists.
    QPointer<FakeGrid> grid = new FakeGrid(3);
    session->setThumbnailGrid(grid);
    EXPECT_EQ(session->thumbnailGrid(), grid.data());
    delete grid.data();
    EXPECT_EQ(session->thumbnailGrid(), nullptr);
    // Both calls refresh thumbnails and would reach for the deleted grid if the session had kept a
    // plain pointer to it.
    add(MarkupKind::rectangle, 0, 1);
    session->undo();

    QPointer<FakeGrid> kept = new FakeGrid(3);
    session->setThumbnailGrid(kept);
    // Ending the session must delete the grid it was given, which the null pointer below confirms.
    session.reset();
    EXPECT_TRUE(kept.isNull());
}

// The view belongs to the test and not to the session. Each command or undo redraws it once, and
// after its end the session reports no view.
TEST_F(DocumentSessionTest, EverySyncAsksAnAttachedViewToRedrawUntilTheViewIsGone) {
    auto view = std::make_unique<FakeView>();
    session->attachPDFView(view.get());
    EXPECT_EQ(session->pdfView(), view.get());
    add(MarkupKind::rectangle, 0, 1);
    EXPECT_EQ(view->redraws, 1);
    session->undo();
    EXPECT_EQ(view->redraws, 2);
    view.reset();
    EXPECT_EQ(session->pdfView(), nullptr);
    // Has no expectation of its own: it has to get through its sync without a view to redraw.
    session->redo();
}

// Each published field: one signal per change, none for the value it already has.
TEST_F(DocumentSessionTest, EveryWritableFieldSignalsOncePerChange) {
    using Session = DocumentSession;
    // Each entry pairs a signal with a change that sets a value other than the initial one. The
    // change must give an equal value on every call, so the ids are derived from fixed names;
    // random ids would differ on the second call and signal again.
    const struct {
        const char* field;
        void (Session::*signal)();
        std::function<void(Session&)> change;
    } cases[] = {
        {"displayName", &Session::displayNameChanged, [](Session& s) { s.setDisplayName(QStringLiteral("Plan")); }},
        {"url", &Session::urlChanged, [](Session& s) { s.setUrl(QStringLiteral("/tmp/plan.pdf")); }},
        {"isDirty", &Session::isDirtyChanged, [](Session& s) { s.setDirty(true); }},
        {"selection", &Session::selectionChanged, [](Session& s) { s.setSelection({QUuid::createUuidV5(QUuid(), QByteArray("x"))}); }},
        {"pageLayout", &Session::pageLayoutChanged, [](Session& s) { s.setPageLayout(ostrel::PageLayoutMode::twoUp); }},
        {"cursorText", &Session::cursorTextChanged, [](Session& s) { s.setCursorText(QStringLiteral("X: 1")); }},
        {"toolRequest", &Session::toolRequestChanged, [](Session& s) { s.setToolRequest(ostrel::EditorTool::pointer); }},
        {"textPrompt", &Session::textPromptChanged,
         [](Session& s) { s.setTextPrompt(TextPrompt{QUuid::createUuidV5(QUuid(), QByteArray("t")), {}, QStringLiteral("a")}); }},
        {"depthPrompt", &Session::depthPromptChanged,
         [](Session& s) { s.setDepthPrompt(DepthPrompt{QUuid::createUuidV5(QUuid(), QByteArray("d")), {}}); }},
        {"calibrationPrompt", &Session::calibrationPromptChanged,
         [](Session& s) { s.setCalibrationPrompt(CalibrationPrompt{QUuid::createUuidV5(QUuid(), QByteArray("c")), 1, 72}); }},
    };
    for (const auto& c : cases) {
        // A new session for each field, watched by a spy for every signal in the table, so that a
        // setter sending a neighbour's signal is noticed too.
        auto s = sessionOf(pagesWithAnnotations(1));
        std::vector<std::unique_ptr<QSignalSpy>> all;
        for (const auto& other : cases) {
            all.push_back(std::make_unique<QSignalSpy>(s.get(), other.signal));
        }
        // Made twice in a row: the first call has to signal, and the second finds the value
        // already set and must stay silent.
        c.change(*s);
        c.change(*s);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            EXPECT_EQ(all[i]->count(), cases[i].signal == c.signal ? 1 : 0) << c.field << " signalled " << cases[i].field;
        }
    }
}

TEST_F(DocumentSessionTest, ChangesSignalTheFieldsTheyChangeAndNoOthers) {
    QSignalSpy dirty(session.get(), &DocumentSession::isDirtyChanged);
    QSignalSpy state(session.get(), &DocumentSession::stateChanged);
    QSignalSpy label(session.get(), &DocumentSession::scaleLabelChanged);
    QSignalSpy numbers(session.get(), &DocumentSession::managedObjectNumbersChanged);
    QSignalSpy history(session.get(), &DocumentSession::historyChanged);
    QSignalSpy selection(session.get(), &DocumentSession::selectionChanged);

    add(MarkupKind::rectangle, 0, 1);
    add(MarkupKind::ellipse, 0, 2);
    // Two adds but one signal, because the document is already dirty at the second.
    EXPECT_EQ(dirty.count(), 1);
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(history.count(), 2);
    // Each new markup brings an annotation into the document, so the set of managed object numbers
    // changes with each add.
    EXPECT_EQ(numbers.count(), 2);
    EXPECT_EQ(label.count(), 0);

    // A scale on the current page: the label changes once; the store is new at every sync.
    session->perform(MarkupCommand::setScale(0, quarterInch()));
    EXPECT_EQ(session->scaleLabel(), quarterInch().label);
    EXPECT_EQ(label.count(), 1);
    EXPECT_EQ(numbers.count(), 3);
    // A copy of the set, kept for comparison after the next sync has replaced the store.
    const QSet<int> withStore = session->managedObjectNumbers();
    // Page 1 is not the current page, so the label stays. The store is written anew all the same,
    // and the numbers change with it.
    session->perform(MarkupCommand::setScale(1, metric100()));
    EXPECT_EQ(label.count(), 1);
    EXPECT_NE(session->managedObjectNumbers(), withStore);
    EXPECT_EQ(numbers.count(), 4);
    // An edit of a markup in place keeps the numbers when there is no store.
    session->perform(MarkupCommand::setScale(0, std::nullopt));
    session->perform(MarkupCommand::setScale(1, std::nullopt));
    EXPECT_EQ(session->scaleLabel(), QStringLiteral("No scale"));
    // Empties the spy, so that the next check counts from here. This comes after both scales are
    // gone, because a store would be renewed at the sync and change the numbers.
    numbers.clear();
    const Markup a = session->state().markups.first();
    session->perform(MarkupCommand::replaceMarkup(a, ostrel::MarkupTransform::translated(a, {1, 1}, std::nullopt)));
    EXPECT_EQ(numbers.count(), 0);
    // Counted over the whole test: the flag was set by the first add and never cleared.
    EXPECT_EQ(dirty.count(), 1);
    EXPECT_EQ(selection.count(), 0);
}

TEST_F(DocumentSessionTest, SelectedMarkupsAreCommittedValuesInDrawingOrderAndDisplayMarkupsShowPreviews) {
    const Markup a = add(MarkupKind::rectangle, 0, 1);
    const Markup b = add(MarkupKind::ellipse, 1, 2);
    const Markup c = add(MarkupKind::line, 2, 3);
    // Given in reverse, to show that the order of selectedMarkups comes from the state and not
    // from the selection.
    session->setSelection({c.id, a.id});
    const Markup preview = ostrel::MarkupTransform::translated(a, {40, 40}, std::nullopt);
    // Sets a preview directly, without a gesture, so that committed and shown values differ for
    // one markup.
    DocumentSessionProbe::setPreviews(*session, {{a.id, preview}});

    // Three views of the same markup: selectedMarkups gives the committed value, while
    // displayMarkups and the lookup by id give the preview where there is one.
    EXPECT_EQ(session->selectedMarkups(), (QList<Markup>{a, c}));
    EXPECT_EQ(session->displayMarkups(), (QList<Markup>{preview, b, c}));
    EXPECT_EQ(session->markup(a.id), preview);
    EXPECT_EQ(session->markup(b.id), b);
    EXPECT_EQ(session->markup(markupOn(MarkupKind::pen, 0, 9).id), std::nullopt);

    // The annotation follows the preview at the next sync; preparing a save drops the preview.
    session->syncAnnotations();
    EXPECT_EQ(session->annotationMap().value(a.id)->markup(), preview);
    EXPECT_TRUE(holdsInvariants(*session, {}));
    // Besides dropping the preview, this has to bring the annotation back to the committed markup,
    // so that a file written afterwards holds no preview.
    EXPECT_EQ(session->prepareForSave(), std::nullopt);
    EXPECT_EQ(session->displayMarkups(), (QList<Markup>{a, b, c}));
    EXPECT_EQ(session->annotationMap().value(a.id)->markup(), a);
    EXPECT_TRUE(holdsInvariants(*session, {}));
}

} // namespace
} // namespace kestrin
