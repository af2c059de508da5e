/*
 * Runs edits on a DocumentSession and checks that an edit lands as a single undo step, that
 * refused or pointless edits leave state and history alone, and that text prompts, snapshots and
 * the page size text come out right. The tests work on a Fixture, which opens a three-page
 * document, records its foreign annotations before any edit and keeps a copy of the markup list.
 * They fill it with add, pick markups by position in that copy and then call the session directly.
 * Baselines such as the history are read after this set-up, because adding markups is itself an
 * edit.
 */
#include <gtest/gtest.h>

#include "session/DocumentSession.h"
#include "session/SessionInvariants.h"
#include "session/SessionTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <functional>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::Markup;
using ostrel::MarkupKind;

namespace {

// Three letter pages and a foreign link on page 1 that every step must leave alone.
QByteArray threePages() {
    // The list holds one entry per page: nothing for page 0, the link for page 1. 6 0 R has to
    // match the number the extra object gets after the page objects, so it depends on the page
    // count.
    return pagesWithAnnotations(3, {{}, "[6 0 R]"},
                                {"<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Border [0 0 0] >>"});
}

// Keeps the list order, which is the drawing order, so comparing two results checks the stacking
// as well as which markups are left.
QList<QUuid> ids(const QList<Markup>& markups) {
    QList<QUuid> out;
    for (const Markup& m : markups) {
        out.append(m.id);
    }
    return out;
}

// Works on its own copy, so the caller's markup stays unlocked while both share the same id.
Markup lockedMarkup(Markup m) {
    m.isLocked = true;
    return m;
}

// An area of 75 square feet on page 0, with its measurement.
Markup areaOf75SquareFeet() {
    Markup m = markupOn(MarkupKind::area, 0, 40);
    // At 18 points to the foot, 75 square feet cover 75 * 18 * 18 = 24300 square points. The
    // values are written in by hand, not worked out from the geometry.
    m.measurement = ostrel::MeasurementValue{ostrel::MeasurementKind::area, 75 * 18 * 18, 75,
                                             ostrel::LinearUnit::foot, true, QStringLiteral("75.00 ft²")};
    return m;
}

// Members are initialised in the order they are declared: foreign reads *session, so session must
// stay above it. It is also filled before any edit, which makes it the reference for later
// invariant checks.
struct Fixture {
    std::unique_ptr<DocumentSession> session = sessionOf(threePages());
    ForeignAnnotations foreign = foreignAnnotations(*session);
    // A copy from the last add. It does not follow later edits, so a check can compare it with the
    // session's state to see what an operation changed.
    QList<Markup> markups;

    // Adds the markups as one step and forgets it, as if they had been opened with the file.
    void add(const QList<Markup>& list) {
        std::vector<ostrel::MarkupCommand> adds;
        for (const Markup& m : list) {
            adds.push_back(ostrel::MarkupCommand::addMarkup(m));
        }
        // One group makes a single step out of any number of markups. Nothing here resets the
        // history or the dirty flag, so a test that measures either takes its baseline after this
        // call.
        session->perform(ostrel::MarkupCommand::group(std::move(adds)));
        markups = session->state().markups;
    }
    // Positions index the copy in markups, so add must have run first. The ids go into a set,
    // which drops the order they were given in: select({3, 1}) and select({1, 3}) mean the same.
    void select(std::initializer_list<int> positions) {
        QSet<QUuid> selection;
        for (int p : positions) {
            selection.insert(markups[p].id);
        }
        session->setSelection(selection);
    }
    void expectInvariants(const char* when) const {
        // Joining the violations into one string makes a failure print all of them, not just their
        // number.
        EXPECT_EQ(sessionInvariantViolations(*session, foreign).join(u'\n').toStdString(), "") << when;
    }
};

QList<Markup> fiveRectangles() {
    QList<Markup> list;
    for (int i = 0; i < 5; ++i) {
        Markup m = markupOn(MarkupKind::rectangle, i % 3, i);
        // The left edges are at 20, 60, 100, 140 and 180, and a width of 30 leaves gaps of 10.
        // Pages run 0, 1, 2, 0, 1, so reordering cases move markups that lie on different pages.
        m.geometry = ostrel::MarkupGeometry::Rectangle{{20.0 + 40 * i, 100, 30, 30}};
        list.append(m);
    }
    return list;
}

} // namespace

// Each case runs on a fresh session: set up, take a baseline, operate, check, undo, redo. Undo
// must bring back the whole earlier state and redo the whole later one. The cases that clear a
// missing scale belong here too, since they record a step although no scale goes away.
TEST(DocumentSessionEditing, EveryOperationIsOneStepThatUndoesAndRedoesExactly) {
    // setUp runs before the baseline is taken, so its own steps do not count. setUp and check may
    // be null; the step count, its name, undo and redo are tested regardless.
    struct Case {
        const char* what;
        QList<Markup> markups;
        std::function<void(Fixture&)> setUp;
        std::function<void(DocumentSession&)> operation;
        const char* stepName;
        std::function<void(const DocumentSession&, const Fixture&)> check;
    };
    // Built once, ahead of the table, so that the lambdas can capture ids that match the markups
    // added later.
    const QList<Markup> five = fiveRectangles();
    const Markup cumulus = markupOn(MarkupKind::cumulus, 0, 20);
    const Markup textBox = markupOn(MarkupKind::textBox, 1, 21);
    const Markup callout = markupOn(MarkupKind::callout, 2, 22);
    const Markup area = areaOf75SquareFeet();
    const Case cases[] = {
        {"delete one", five, [](Fixture& f) { f.select({2}); }, [](DocumentSession& s) { s.deleteSelection(); },
         "Delete Rectangle",
         [](const DocumentSession& s, const Fixture& f) {
             EXPECT_EQ(ids(s.state().markups), (QList<QUuid>{f.markups[0].id, f.markups[1].id, f.markups[3].id,
                                                            f.markups[4].id}));
             EXPECT_TRUE(s.selection().isEmpty());
         }},
        {"delete three, one of them locked", {five[0], lockedMarkup(five[1]), five[2], five[3], five[4]},
         [](Fixture& f) { f.select({4, 0, 1}); }, [](DocumentSession& s) { s.deleteSelection(); }, "Delete Markup",
         [](const DocumentSession& s, const Fixture& f) {
             // A lock does not keep a markup from being deleted: position 1 is locked and goes
             // with the others.
             EXPECT_EQ(ids(s.state().markups), (QList<QUuid>{f.markups[2].id, f.markups[3].id}));
         }},
        {"bring two non-adjacent to the front", five, [](Fixture& f) { f.select({3, 1}); },
         [](DocumentSession& s) { s.reorder(true); }, "Bring to Front",
         [](const DocumentSession& s, const Fixture& f) {
             // The end of the list is the front. Markups 1 and 3 move there in their old relative
             // order, although the selection named 3 first.
             EXPECT_EQ(ids(s.state().markups), (QList<QUuid>{f.markups[0].id, f.markups[2].id, f.markups[4].id,
                                                            f.markups[1].id, f.markups[3].id}));
             EXPECT_EQ(s.selection().size(), 2) << "reordering keeps the selection";
         }},
        {"send two non-adjacent to the back", five, [](Fixture& f) { f.select({3, 1}); },
         [](DocumentSession& s) { s.reorder(false); }, "Send to Back",
         [](const DocumentSession& s, const Fixture& f) {
             // The mirror case: 1 and 3 go to the start of the list, again with 1 before 3, and
             // the rest close up behind them.
             EXPECT_EQ(ids(s.state().markups), (QList<QUuid>{f.markups[1].id, f.markups[3].id, f.markups[0].id,
                                                            f.markups[2].id, f.markups[4].id}));
         }},
        {"lock a locked and an unlocked markup", {five[0], lockedMarkup(five[1]), five[2]},
         [](Fixture& f) { f.select({0, 1}); }, [](DocumentSession& s) { s.toggleLock(); }, "Lock",
         [](const DocumentSession& s, const Fixture& f) {
             // A mixed selection gets locked as a whole; unlocking needs every selected markup to
             // be locked, as in the next case.
             EXPECT_TRUE(s.state().markups[0].isLocked);
             EXPECT_TRUE(s.state().markups[1].isLocked);
             EXPECT_FALSE(s.state().markups[2].isLocked);
             EXPECT_GT(s.state().markups[1].modifiedAt, f.markups[1].modifiedAt) << "also the one already locked";
         }},
        {"unlock when all are locked", {lockedMarkup(five[0]), lockedMarkup(five[1])},
         [](Fixture& f) { f.select({0, 1}); }, [](DocumentSession& s) { s.toggleLock(); }, "Unlock",
         [](const DocumentSession& s, const Fixture&) {
             EXPECT_FALSE(s.state().markups[0].isLocked);
             EXPECT_FALSE(s.state().markups[1].isLocked);
         }},
        {"an empty cumulus answer", {cumulus}, nullptr,
         [id = cumulus.id](DocumentSession& s) { s.commitTextPrompt(TextPrompt{QUuid::createUuid(), id, {}}, {}); },
         "Edit Text",
         [](const DocumentSession& s, const Fixture&) {
             // An empty answer does not leave the markup blank but puts in a default text that
             // depends on its kind: this one here, "Text" for a text box.
             EXPECT_EQ(s.state().markups[0].geometry.textContent(), QStringLiteral("Cumulus"));
         }},
        {"an empty text box answer", {textBox}, nullptr,
         [id = textBox.id](DocumentSession& s) { s.commitTextPrompt(TextPrompt{QUuid::createUuid(), id, {}}, {}); },
         "Edit Text",
         [](const DocumentSession& s, const Fixture&) {
             EXPECT_EQ(s.state().markups[0].geometry.textContent(), QStringLiteral("Text"));
         }},
        {"an answer of blanks", {callout}, nullptr,
         [id = callout.id](DocumentSession& s) {
             s.commitTextPrompt(TextPrompt{QUuid::createUuid(), id, {}}, QStringLiteral("   "));
         },
         "Edit Text",
         [tip = callout.geometry](const DocumentSession& s, const Fixture&) {
             // The pointer is null if the geometry is of another kind. A failing ASSERT leaves
             // only this lambda, so the undo and redo checks still run.
             const auto* text = s.state().markups[0].geometry.as<ostrel::MarkupGeometry::Text>();
             ASSERT_TRUE(text);
             // Blanks are not treated as empty: they are stored as typed, without trimming and
             // without a default text.
             EXPECT_EQ(text->text, QStringLiteral("   "));
             // Replacing the text must not lose the rest of the geometry, here the point the
             // callout refers to.
             EXPECT_EQ(text->calloutTip, tip.as<ostrel::MarkupGeometry::Text>()->calloutTip);
         }},
        {"a depth", {area}, nullptr,
         [id = area.id](DocumentSession& s) { EXPECT_TRUE(s.applyDepth(DepthPrompt{QUuid::createUuid(), id}, 2)); },
         "Volume",
         [measurement = area.measurement](const DocumentSession& s, const Fixture&) {
             // 75 square feet times a depth of 2 feet gives 150. The result is written to the
             // comments only.
             EXPECT_EQ(s.state().markups[0].comments,
                       QString::fromUtf8("Depth 2 foot · Volume 150 foot² × depth"));
             EXPECT_EQ(s.state().markups[0].measurement, measurement) << "the measurement itself stays";
         }},
        {"a scale on pages 0 and 2", five, nullptr,
         [](DocumentSession& s) { EXPECT_TRUE(s.applyScale(quarterInch(), {0, 2})); }, "Set Scale",
         [](const DocumentSession& s, const Fixture&) {
             // Page 1 stays without a scale. The map returns its keys in ascending order, so the
             // list can be compared directly.
             EXPECT_EQ(s.state().scales.keys(), (QList<int>{0, 2}));
             // Two pages need two scale changes; the group is what lets one undo take back both.
             EXPECT_TRUE(s.history().undoStack.back().forward.as<ostrel::MarkupCommand::Group>());
         }},
        {"clearing a page without a scale", five, nullptr, [](DocumentSession& s) { s.clearScale(1, false); },
         "Clear Scale", [](const DocumentSession& s, const Fixture&) { EXPECT_TRUE(s.state().scales.isEmpty()); }},
        {"clearing a page outside the document", five, nullptr,
         [](DocumentSession& s) { s.clearScale(999, false); }, "Clear Scale", nullptr},
        {"precision of quarters", five, [](Fixture& f) { f.session->applyScale(quarterInch(), {0}); },
         [](DocumentSession& s) { s.updatePrecision(4); }, "Set Scale",
         [](const DocumentSession& s, const Fixture&) {
             // Page 0 is the current page of a new session, which is why the set-up puts the scale
             // there. The new precision must leave the label as it was.
             EXPECT_EQ(s.state().scales[0].display.fractionDenominator, 4);
             EXPECT_EQ(s.state().scales[0].display.decimalPlaces, 3);
             EXPECT_EQ(s.state().scales[0].label, quarterInch().label);
         }},
        {"precision of sixteenths", five, [](Fixture& f) { f.session->applyScale(metric100(), {0}); },
         [](DocumentSession& s) { s.updatePrecision(16); }, "Set Scale",
         [](const DocumentSession& s, const Fixture&) {
             EXPECT_EQ(s.state().scales[0].display.fractionDenominator, 16);
             EXPECT_EQ(s.state().scales[0].display.decimalPlaces, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.add(c.markups);
        if (c.setUp) {
            c.setUp(f);
        }
        // Adding markups and setting up are edits too, so the flag is cleared here; otherwise the
        // later isDirty check would prove nothing.
        f.session->setDirty(false);
        const ostrel::DocumentMarkupState before = f.session->state();
        // Counted after setUp, because the precision cases apply a scale there and so bring a step
        // of their own.
        const qsizetype steps = f.session->history().undoStack.size();

        c.operation(*f.session);
        // Ends the test on failure: without exactly one new step, the undo below would take back
        // something else and the comparisons would mislead.
        ASSERT_EQ(f.session->history().undoStack.size(), steps + 1) << "exactly one step";
        EXPECT_EQ(f.session->undoActionName(), QString::fromUtf8(c.stepName));
        EXPECT_TRUE(f.session->isDirty());
        if (c.check) {
            c.check(*f.session, f);
        }
        f.expectInvariants("after the operation");
        // Copied before the undo, so that redo has something to be compared with.
        const ostrel::DocumentMarkupState after = f.session->state();

        f.session->undo();
        EXPECT_EQ(f.session->state(), before);
        f.expectInvariants("after undo");
        f.session->redo();
        EXPECT_EQ(f.session->state(), after);
        f.expectInvariants("after redo");
    }
}

TEST(DocumentSessionEditing, OperationsWithNothingToActOnRecordNothing) {
    Fixture f;
    f.add(fiveRectangles());
    f.add({areaOf75SquareFeet()});
    f.session->setDirty(false);
    // History and state are copied once, and all the calls below are judged together at the end.
    const ostrel::History history = f.session->history();
    const ostrel::DocumentMarkupState state = f.session->state();

    f.session->setSelection({});
    f.session->deleteSelection();
    f.session->reorder(true);
    f.session->reorder(false);
    f.session->toggleLock();
    f.session->editSelectedText();
    f.session->setSelection({QUuid::createUuid()});  // an id that no longer exists
    f.session->deleteSelection();
    f.session->toggleLock();
    // With three pages, neither -1 nor 999 exists, so no page is left to scale. Clearing the scale
    // of page 999 differs: it does record a step.
    EXPECT_FALSE(f.session->applyScale(quarterInch(), {-1, 999}));
    EXPECT_FALSE(f.session->applyScale(quarterInch(), {}));
    f.session->updatePrecision(8);  // page 0 has no scale

    const TextPrompt missing{QUuid::createUuid(), QUuid::createUuid(), QStringLiteral("x")};
    f.session->setTextPrompt(missing);
    f.session->commitTextPrompt(missing, QStringLiteral("new"));
    EXPECT_EQ(f.session->textPrompt(), missing) << "a missing markup leaves the prompt";

    // Position 0 is a rectangle, which has no measurement to multiply by a depth. Asking again
    // could not help, so the prompt goes away, unlike after a bad number.
    const DepthPrompt depthOfRectangle{QUuid::createUuid(), f.markups[0].id};
    f.session->setDepthPrompt(depthOfRectangle);
    EXPECT_FALSE(f.session->applyDepth(depthOfRectangle, 2));
    EXPECT_FALSE(f.session->depthPrompt()) << "a markup without a measurement clears the prompt";

    EXPECT_EQ(f.session->history(), history);
    EXPECT_EQ(f.session->state(), state);
    EXPECT_FALSE(f.session->isDirty());
}

TEST(DocumentSessionEditing, RefusedDepthsLeaveStateHistoryAndPrompt) {
    Fixture f;
    f.add({areaOf75SquareFeet()});
    const DepthPrompt prompt{QUuid::createUuid(), f.markups[0].id};
    f.session->setDepthPrompt(prompt);
    const ostrel::History history = f.session->history();
    // strtod turns the too large 1e999 into infinity. 1e307 is itself finite, but 75 times it is
    // 7.5e308, beyond the largest double of about 1.8e308, so the volume has to be checked as well
    // as the depth.
    for (double depth : {0.0, -2.0, qInf(), -qInf(), qQNaN(), std::strtod("1e999", nullptr), 1e307}) {
        EXPECT_FALSE(f.session->applyDepth(prompt, depth)) << depth;
        EXPECT_EQ(f.session->depthPrompt(), prompt) << depth << ": the sheet asks again";
    }
    EXPECT_EQ(f.session->history(), history);
    EXPECT_EQ(f.session->state().markups, f.markups);
}

TEST(DocumentSessionEditing, ScalesThatCannotBeStoredAreRefused) {
    Fixture f;
    f.add(fiveRectangles());
    // Page 1 starts with a good scale, so a refused one that still got through would show up as an
    // overwritten entry.
    f.session->applyScale(quarterInch(), {1});
    const ostrel::History history = f.session->history();
    for (double pointsPerUnit : {0.0, -18.0, qInf(), qQNaN()}) {
        ostrel::PageScale bad = quarterInch();
        bad.pointsPerUnit = pointsPerUnit;
        // The scale is refused for all three pages together, whether or not they already have one.
        EXPECT_FALSE(f.session->applyScale(bad, {0, 1, 2})) << pointsPerUnit;
    }
    EXPECT_EQ(f.session->history(), history);
    EXPECT_EQ(f.session->state().scales, (QMap<int, ostrel::PageScale>{{1, quarterInch()}}));
    f.expectInvariants("the scale store still holds page 1");
}

TEST(DocumentSessionEditing, EditingTheSelectedTextRaisesAFreshPromptEachTime) {
    Fixture f;
    Markup box = markupOn(MarkupKind::textBox, 0, 30);
    Markup rectangle = markupOn(MarkupKind::rectangle, 0, 31);
    f.add({rectangle, box});
    // Connected after the markups are in, so it counts only the prompts raised below.
    QSignalSpy prompts(f.session.get(), &DocumentSession::textPromptChanged);

    f.select({1});
    f.session->editSelectedText();
    ASSERT_TRUE(f.session->textPrompt());
    EXPECT_EQ(f.session->textPrompt()->markupID, box.id);
    EXPECT_EQ(f.session->textPrompt()->text, box.geometry.textContent());
    const QUuid first = f.session->textPrompt()->id;
    f.session->editSelectedText();
    // The markup and its text are the same; only the fresh id tells the second request from the
    // first.
    EXPECT_NE(f.session->textPrompt()->id, first);
    EXPECT_EQ(prompts.count(), 2);

    // Without this the prompt from the second edit would still be set, and the check after the
    // next edit could not tell whether that edit raised one.
    f.session->setTextPrompt(std::nullopt);
    f.select({0, 1});  // the first selected in drawing order is the rectangle
    f.session->editSelectedText();
    EXPECT_FALSE(f.session->textPrompt());

    // No prompt is set at this point. The commit works from the prompt passed in and finds the
    // text box by its markup id, at position 1 because it was added second.
    f.session->commitTextPrompt(TextPrompt{first, box.id, {}}, QStringLiteral("Revised"));
    EXPECT_EQ(f.session->state().markups[1].geometry.textContent(), QStringLiteral("Revised"));
    EXPECT_FALSE(f.session->textPrompt());
}

TEST(DocumentSessionEditing, SnapshotGoesToTheClipboardAtTwoPixelsPerPoint) {
    Fixture f;
    Markup red = markupOn(MarkupKind::rectangle, 0, 50);
    red.geometry = ostrel::MarkupGeometry::Rectangle{{100, 600, 100, 100}};
    red.style.stroke = ostrel::RGBA::red;
    red.style.fill = std::nullopt;
    // At two pixels per point the stroke is 8 pixels wide, so a sample on the edge line falls well
    // inside it.
    red.style.lineWidth = 4;
    red.style.opacity = 1;
    f.add({red});
    QSignalSpy hint(f.session.get(), &DocumentSession::statusHintChanged);

    // The region leaves 10 points around the rectangle. Its 120 points become 240 pixels a side,
    // and the left edge lands at (100 - 90) * 2 = 20.
    f.session->copySnapshot(0, {90, 590, 120, 120});
    EXPECT_EQ(f.session->statusHint(), QStringLiteral("Snapshot copied to the clipboard."));
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(240, 240));
    // The left edge at x = 100 and the inside, 20 pixels from the region's corner and beyond.
    const QColor edge = copied.pixelColor(20, 120);
    // White paper is high in red too, so only the low green value tells the stroke from the page.
    // The unfilled middle must have high green.
    EXPECT_GT(edge.redF(), 0.8);
    EXPECT_LT(edge.greenF(), 0.3);
    EXPECT_GT(copied.pixelColor(120, 120).greenF(), 0.8);

    // Turned a quarter clockwise, the left edge becomes the top one.
    f.session->applyViewState(1, false, 0);
    // Rotation acts on the current page, hence the view report for page 0 just before. The region
    // below is still given in the unrotated coordinates of the page.
    f.session->rotatePageClockwise();
    const QImage turned = f.session->snapshotImage(0, {90, 590, 120, 120});
    ASSERT_EQ(turned.size(), QSize(240, 240));
    EXPECT_GT(turned.pixelColor(120, 20).redF(), 0.8);
    EXPECT_LT(turned.pixelColor(120, 20).greenF(), 0.3);
    EXPECT_GT(turned.pixelColor(120, 120).greenF(), 0.8);

    // Half a point would make one pixel a side, yet the image comes out two by two.
    EXPECT_EQ(f.session->snapshotImage(0, {10, 10, 0.5, 0.5}).size(), QSize(2, 2));

    // Still one: snapshotImage only returns the picture and sets no hint.
    EXPECT_EQ(hint.count(), 1);
    // Emptied first, or the image from the earlier copy would still be found. Page 3 is just past
    // the last page, 2.
    QGuiApplication::clipboard()->clear();
    f.session->copySnapshot(3, {0, 0, 10, 10});
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull()) << "no page, no snapshot";
}

TEST(DocumentSessionEditing, PageSizeTextOfTheCurrentPage) {
    Fixture f;
    // 612 by 792 points, divided by 72 points to the inch. A page index outside the document gives
    // a dash instead.
    EXPECT_EQ(f.session->pageSizeText(), QString::fromUtf8("8.50 × 11.00 in"));
    f.session->applyViewState(1, false, 7);
    EXPECT_EQ(f.session->pageSizeText(), QString::fromUtf8("—"));
}
