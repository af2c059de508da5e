/*
 * Plays pointer gestures on a document session and checks what they do to the selection, the
 * markups, the undo history and the annotations. Each test builds a Fixture, selects markups by
 * position and feeds events through playChecked, which tests the session's invariants after every
 * event. A press chooses the gesture, drags show a preview while the committed state stays as it
 * was, and the release records one step or none. The fixture leaves a step named "Setup" on the
 * undo stack, so finding that name again after a gesture shows that nothing was recorded.
 */
#include <gtest/gtest.h>

#include "markup/MarkupHitTesting.h"
#include "markup/MarkupTransform.h"
#include "session/DocumentSession.h"
#include "session/PointerScript.h"
#include "session/SessionInvariants.h"
#include "session/SessionTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::MarkupGeometry;
using ostrel::MarkupKind;
using ostrel::Rect2;
using ostrel::ToolContext;
using ostrel::Vec2;

namespace {

// Two letter pages, a foreign link on page 1, and the given markups, taken in as one step.
struct Fixture {
    std::unique_ptr<DocumentSession> session = sessionOf(pagesWithAnnotations(
        2, {{}, "[5 0 R]"}, {"<< /Type /Annot /Subtype /Link /Rect [10 10 50 50] /Border [0 0 0] >>"}));
    // Initialised after the session and before the constructor body adds any markup, so it holds
    // the annotations as they were before the session changed anything. The invariant checks
    // compare against it, which is why the member order matters.
    ForeignAnnotations foreign = foreignAnnotations(*session);
    // Declared after the session, so it is destroyed first. The session must therefore cope with
    // an attached view that goes away before it does.
    FakeView view;

    // Brings the session to a known start: the markups in place, one step on the undo stack, not
    // dirty and a view attached.
    explicit Fixture(const QList<Markup>& markups) {
        std::vector<MarkupCommand> adds;
        for (const Markup& m : markups) {
            adds.push_back(MarkupCommand::addMarkup(m));
        }
        // Grouping the adds gives one step however many markups there are. The flag is cleared
        // afterwards because performing the group sets it, and the tests read isDirty to see
        // whether a gesture changed anything.
        session->perform(MarkupCommand::group(std::move(adds)), QStringLiteral("Setup"));
        session->setDirty(false);
        session->attachPDFView(&view);
    }
    // Takes a position in the list, not a serial or a page. The result refers into the session's
    // current state, so call it again after a gesture instead of keeping the reference.
    const Markup& at(qsizetype i) const { return session->state().markups[i]; }
    // Turns positions into ids, because the session stores its selection as a set of ids and knows
    // no positions.
    void select(std::initializer_list<qsizetype> positions) {
        QSet<QUuid> ids;
        for (qsizetype p : positions) {
            ids.insert(at(p).id);
        }
        session->setSelection(ids);
    }
    // Plays the events one by one, checking the invariants after each.
    void playChecked(const ToolContext& context, const std::vector<PointerEvent>& events) {
        for (const PointerEvent& e : events) {
            // EXPECT rather than ASSERT, so the remaining events still play and the message names
            // the event type that broke a rule.
            play(*session, context, e);
            EXPECT_TRUE(holdsInvariants(*session, foreign)) << "after event " << int(e.type);
        }
    }
};

// A point on the rotation ring of the markup, off its handles: beyond the corner of its bounds
// at the maximum, turned with the markup.
Vec2 ringPoint(const Markup& m) {
    // The offset is added in the markup's own unturned frame and worldPoint then turns it onto the
    // page. With maxima of 200 and 160 the point is (212, 172) before turning.
    const Rect2 b = m.bounds();
    return ostrel::MarkupHitTesting::worldPoint({b.maxX() + 12, b.maxY() + 12}, m);
}

// rotated takes radians, hence the conversion. The tests give their angles in degrees, as
// rotationDegrees does.
Vec2 turned(Vec2 p, Vec2 centre, double degrees) {
    return p.rotated(centre, degrees * std::numbers::pi / 180);
}

} // namespace

// Turns a rectangle by its ring and expects the recorded angle to be brought back within half a
// turn of zero. Turns too small to matter must leave neither a step nor a changed markup.
TEST(DocumentSessionSelection, RotationFollowsThePointerWithinHalfATurn) {
    struct Case {
        double original;
        double turnedBy;
        std::optional<double> recorded; // none: no step
    };
    // The sum of the first two numbers wraps by 360: 170 + 30 = 200 becomes -160, 0 + 190 becomes
    // -170, and -170 - 30 = -200 becomes 160. The pair 0.04 and 0.06 encloses the smallest turn
    // that is recorded, and the last case returns exactly to its start.
    const Case cases[] = {{170, 30, -160},         {0, 190, -170},  {-170, -30, 160},     {45, -90, -45},
                          {0, 0.04, std::nullopt}, {0, 0.06, 0.06}, {10, 0, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.original << " turned by " << c.turnedBy);
        Markup m = rectangleMarkup({100, 100, 100, 60}, 1);
        m.rotationDegrees = c.original;
        Fixture f({m});
        f.select({0});
        // The middle of the rectangle: 100 + 100 / 2 and 100 + 60 / 2. The pointer has to circle
        // this point for its angle to equal the turn.
        const Vec2 centre{150, 130};
        const Vec2 press = ringPoint(f.at(0));
        const ToolContext pointer = contextFor(EditorTool::pointer);
        f.playChecked(pointer, {down(press)});
        // The rest of the case means nothing if the press missed the ring, so the test stops here
        // in that event.
        ASSERT_TRUE(f.session->interaction().is<Interaction::Rotate>());
        // In steps, as a pointer turns.
        const int steps = std::abs(c.turnedBy) > 1 ? 10 : 1;
        // Each position is computed from the press and not from the previous one, so rounding does
        // not add up. A turn of 190 goes in ten steps of 19 degrees.
        for (int i = 1; i <= steps; ++i) {
            f.playChecked(pointer, {drag(turned(press, centre, c.turnedBy * i / steps))});
        }
        EXPECT_EQ(f.session->state().markups[0], m) << "the state waits for the release";
        EXPECT_FALSE(f.session->isDirty());
        // Released at the place of the last drag, so the release adds no movement and only commits
        // or drops what was shown.
        f.playChecked(pointer, {up(turned(press, centre, c.turnedBy))});
        if (c.recorded) {
            EXPECT_EQ(f.session->undoActionName(), QStringLiteral("Rotate Markup"));
            // A small tolerance is needed because the angle comes back from sines and cosines. The
            // geometry is compared exactly, since a rotation may change only rotationDegrees.
            EXPECT_NEAR(f.at(0).rotationDegrees, *c.recorded, 1e-9);
            EXPECT_EQ(f.at(0).geometry, m.geometry);
        } else {
            EXPECT_EQ(f.session->undoActionName(), QStringLiteral("Setup"));
            EXPECT_EQ(f.at(0), m);
        }
        // Holds for both outcomes: the annotation shows the new angle after a recorded turn, and
        // is back at the old one when the turn was dropped.
        EXPECT_EQ(f.session->annotationMap().value(m.id)->markup(), f.at(0));
    }
}

TEST(DocumentSessionSelection, AMoveRecordsOneStepForEverythingItMoved) {
    // 100 x 100: a press on the left edge, 40 below the top, is off the handles and the ring.
    const QList<Markup> markups = {
        rectangleMarkup({100, 100, 100, 100}, 1), rectangleMarkup({300, 100, 100, 100}, 2),
        rectangleMarkup({100, 400, 100, 100}, 3, 1), rectangleMarkup({500, 500, 100, 100}, 4)};
    // The selected positions start at 0 and run without gaps, which the check of the drawing order
    // below relies on. The fourth markup is never selected and must stay in place in every case.
    struct Case {
        const char* what;
        std::initializer_list<qsizetype> selected;
        Vec2 to;
        qsizetype replaced; // 0: no step
    };
    const Case cases[] = {{"one", {0}, {110, 95}, 1},
                          {"three, one on another page", {0, 1, 2}, {110, 95}, 3},
                          {"released where it started", {0, 1}, {100, 140}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(markups);
        f.select(c.selected);
        const QSet<QUuid> selection = f.session->selection();
        const ToolContext pointer = contextFor(EditorTool::pointer);
        // The detour over (130, 160) must leave no trace. The move is measured from the press to
        // the last position, so coming back to (100, 140) is no move at all.
        f.playChecked(pointer, {down({100, 140}), drag({130, 160}), drag(c.to), up(c.to)});
        EXPECT_EQ(f.session->selection(), selection);
        // For a release at (110, 95) this is (10, -45), and for the release at the start it is (0,
        // 0).
        const Vec2 delta = c.to - Vec2{100, 140};
        for (qsizetype i = 0; i < markups.size(); ++i) {
            const bool moved = c.replaced > 0 && selection.contains(markups[i].id);
            const Rect2 r = markups[i].geometry.as<MarkupGeometry::Rectangle>()->rect;
            EXPECT_EQ(f.at(i).geometry,
                      MarkupGeometry(MarkupGeometry::Rectangle{
                          moved ? Rect2{r.x + delta.x, r.y + delta.y, r.width, r.height} : r}));
            // The modification time must change for exactly the markups that moved; equal times
            // are expected for the others.
            EXPECT_EQ(f.at(i).modifiedAt == markups[i].modifiedAt, !moved);
        }
        if (c.replaced == 0) {
            EXPECT_EQ(f.session->undoActionName(), QStringLiteral("Setup"));
            EXPECT_FALSE(f.session->isDirty());
            continue;
        }
        EXPECT_EQ(f.session->undoActionName(), QStringLiteral("Move Markup"));
        const MarkupCommand& step = f.session->history().undoStack.back().forward;
        // A single moved markup is recorded as a bare Replace and not as a group of one.
        if (c.replaced == 1) {
            EXPECT_TRUE(step.as<MarkupCommand::Replace>());
        } else {
            ASSERT_TRUE(step.as<MarkupCommand::Group>());
            const auto& commands = step.as<MarkupCommand::Group>()->commands;
            ASSERT_EQ(qsizetype(commands.size()), c.replaced);
            // The selection is an unordered set, so the order of the commands has to come from the
            // markup list. Index k fits both lists because the selected positions are 0, 1 and 2.
            for (std::size_t k = 0; k < commands.size(); ++k) {
                EXPECT_EQ(commands[k].as<MarkupCommand::Replace>()->before, markups[qsizetype(k)])
                    << "drawing order";
            }
        }
        // One undo must bring back all moved markups at once, including the one on the other page
        // and the former modification times.
        f.session->undo();
        EXPECT_EQ(f.session->state().markups, markups);
    }
}

// Plays a single press for each case and looks at the gesture left open, the selection and the
// hint. No drag or release follows, so the choice made by the press itself is what gets tested.
TEST(DocumentSessionSelection, APressSelectsTogglesOrStartsTheRightGesture) {
    Markup locked = rectangleMarkup({300, 300, 50, 50}, 3);
    locked.isLocked = true;
    const QList<Markup> markups = {rectangleMarkup({100, 100, 50, 50}, 1),
                                   rectangleMarkup({100, 400, 50, 50}, 2, 1), locked};
    using Kind = std::optional<std::size_t>; // the gesture's variant index; none for no gesture
    // Reduces a gesture to its place in the variant, so that the table can name a kind of gesture
    // without giving its contents.
    auto kindOf = [](const Interaction& g) { return g.isNone() ? Kind() : Kind(g.value.index()); };
    // The indices are taken from default-built gestures instead of being written as numbers, so
    // reordering the variant does not break the table.
    const Kind move = Interaction::Value(Interaction::Move{}).index();
    const Kind resize = Interaction::Value(Interaction::Resize{}).index();
    const Kind marquee = Interaction::Value(Interaction::Marquee{}).index();
    struct Case {
        const char* what;
        EditorTool tool;
        std::initializer_list<qsizetype> selected;
        PointerEvent press;
        Kind gesture;
        std::initializer_list<qsizetype> selectedAfter;
        const char* hint = "";
    };
    // The corner (150, 150) of the first markup acts as a handle only while that markup alone is
    // selected; with two selected, or another one selected, the same press starts a move. Shift
    // toggles and starts no gesture. Empty space clears the selection unless Shift is held. The
    // point (362, 362) lies 12 beyond the locked corner (350, 350): the locked ring takes no press
    // there, so it counts as empty space and gives no hint.
    const Case cases[] = {
        {"a handle of the one selected", EditorTool::pointer, {0}, down({150, 150}), resize, {0}},
        {"the same handle with two selected, one on another page",
         EditorTool::pointer,
         {0, 1},
         down({150, 150}),
         move,
         {0, 1}},
        {"a handle of a markup on another page", EditorTool::pointer, {1}, down({150, 150}), move, {0}},
        {"a hit on an unselected markup", EditorTool::pointer, {1}, down({100, 120}), move, {0}},
        {"Shift on a selected markup",
         EditorTool::pointer,
         {0, 1},
         shifted(down({100, 120})),
         std::nullopt,
         {1}},
        {"Shift on an unselected markup",
         EditorTool::select,
         {1},
         shifted(down({100, 120})),
         std::nullopt,
         {0, 1}},
        {"empty space with the pointer", EditorTool::pointer, {0}, down({500, 700}), std::nullopt, {}},
        {"empty space with Shift", EditorTool::pointer, {0}, shifted(down({500, 700})), std::nullopt, {0}},
        {"empty space with the select tool", EditorTool::select, {0}, down({500, 700}), marquee, {}},
        {"a locked markup",
         EditorTool::pointer,
         {0},
         down({300, 320}),
         std::nullopt,
         {2},
         "Markup is locked."},
        {"a handle of a locked single selection",
         EditorTool::pointer,
         {2},
         down({350, 350}),
         std::nullopt,
         {2},
         "Markup is locked."},
        {"the ring of a locked single selection",
         EditorTool::pointer,
         {2},
         down({362, 362}),
         std::nullopt,
         {}},
        {"a locked markup among movable ones", EditorTool::pointer, {0, 2}, down({300, 320}), move, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new session for each case, so neither a selection nor a hint carries over from the
        // case before.
        Fixture f(markups);
        f.select(c.selected);
        f.playChecked(contextFor(c.tool), {c.press});
        EXPECT_EQ(kindOf(f.session->interaction()), c.gesture);
        QSet<QUuid> expected;
        for (qsizetype p : c.selectedAfter) {
            expected.insert(f.at(p).id);
        }
        EXPECT_EQ(f.session->selection(), expected);
        EXPECT_EQ(f.session->statusHint(), QString::fromUtf8(c.hint));
        // Applies only to the cases that start a move. The last one keeps the locked markup
        // selected but must leave it out of what is moved.
        if (const auto* moving = f.session->interaction().as<Interaction::Move>()) {
            for (const Markup& m : moving->originals) {
                EXPECT_FALSE(m.isLocked);
            }
        }
    }
}

TEST(DocumentSessionSelection, ALockedMarkupNeverMoves) {
    Markup locked = rectangleMarkup({300, 300, 50, 50}, 3);
    locked.isLocked = true;
    Fixture f({locked});
    // Nothing is selected beforehand, so the press itself has to select the markup and refuse the
    // move. The drag and the release then find no gesture to continue.
    f.playChecked(contextFor(EditorTool::pointer), {down({300, 320}), drag({400, 420}), up({400, 420})});
    EXPECT_EQ(f.at(0), locked);
    // The hint set by the press must still stand after the release.
    EXPECT_EQ(f.session->statusHint(), QStringLiteral("Markup is locked."));
    EXPECT_EQ(f.session->undoActionName(), QStringLiteral("Setup"));
}

// Draws boxes and loops over four markups, with the first one selected beforehand. The third has
// the same rectangle as the first but lies on the other page, so it would show up if a box or loop
// reached across pages.
TEST(DocumentSessionSelection, MarqueeAndLassoReplaceTheSelection) {
    const QList<Markup> markups = {
        rectangleMarkup({100, 100, 50, 50}, 1), rectangleMarkup({200, 100, 50, 50}, 2),
        rectangleMarkup({100, 100, 50, 50}, 3, 1), rectangleMarkup({400, 400, 50, 50}, 4)};
    struct Case {
        const char* what;
        EditorTool tool;
        std::vector<PointerEvent> events;
        std::initializer_list<qsizetype> selected;
    };
    // The box from (80, 80) to (220, 160) covers the second markup only from x 200 to 220, so
    // touching is enough. The lasso goes by centres: its square from 110 to 140 contains (125,
    // 125). A release 7 away in x and y counts as a click. The Shift case proves this, because a
    // box from 380 to 387 touches nothing and would have emptied the selection. A lasso of two
    // points encloses no area and selects nothing.
    const Case cases[] = {
        {"a marquee over two",
         EditorTool::select,
         {down({80, 80}), drag({220, 160}), up({220, 160})},
         {0, 1}},
        {"a marquee with Shift replaces",
         EditorTool::select,
         {shifted(down({380, 380})), shifted(drag({420, 420})), shifted(up({420, 420}))},
         {3}},
        {"a marquee released within the tolerance",
         EditorTool::select,
         {down({380, 380}), up({387, 387})},
         {}},
        {"a marquee click with Shift keeps",
         EditorTool::select,
         {shifted(down({380, 380})), shifted(up({387, 387}))},
         {0}},
        {"a marquee ends on its own page", EditorTool::select, {down({80, 80}), up({160, 160}, 1)}, {0}},
        {"a lasso around one centre",
         EditorTool::lasso,
         {down({110, 110}), drag({140, 110}), drag({140, 140}), drag({110, 140}), up({110, 140})},
         {0}},
        {"a lasso of two points", EditorTool::lasso, {down({0, 0}), drag({600, 600}), up({600, 600})}, {}},
        {"the pointer tool draws no marquee",
         EditorTool::pointer,
         {down({80, 80}), drag({220, 160}), up({220, 160})},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(markups);
        // Starting with a selection makes it visible whether a case replaces, clears or keeps it.
        f.select({0});
        f.playChecked(contextFor(c.tool), c.events);
        QSet<QUuid> expected;
        for (qsizetype p : c.selected) {
            expected.insert(f.at(p).id);
        }
        EXPECT_EQ(f.session->selection(), expected);
        EXPECT_TRUE(f.session->interaction().isNone());
    }
}

TEST(DocumentSessionSelection, ResizingFollowsTheHandleInTheMarkupsFrame) {
    Markup line = markupOn(MarkupKind::line, 0, 1); // (0, 0) to (100, 0)
    // Replaces the default geometry with a level line, which makes the expected end easy to
    // compute.
    line.geometry = MarkupGeometry::Line{{100, 100}, {200, 100}};
    Markup box = rectangleMarkup({300, 300, 100, 50}, 2);
    box.rotationDegrees = 90; // turned about (350, 325)
    Fixture f({line, box});
    const ToolContext pointer = contextFor(EditorTool::pointer);

    // The end of the line, with Shift: around the other end at 45 degrees.
    f.select({0});
    // Shift is held only from the drag on, because a press with Shift on a selected markup takes
    // it out of the selection.
    f.playChecked(pointer, {down({200, 100}), shifted(drag({250, 140})), shifted(up({250, 140}))});
    EXPECT_EQ(f.session->undoActionName(), QStringLiteral("Resize Markup"));
    const auto* moved = f.at(0).geometry.as<MarkupGeometry::Line>();
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->start, (Vec2{100, 100}));
    // The pointer is (150, 40) away from the fixed end, about 15 degrees up, so the nearest
    // direction is level. The line keeps the full distance of about 155.24 and not just the 150
    // along x, and so ends near (255.24, 100).
    const double d = std::hypot(150, 40);
    EXPECT_NEAR(moved->end.x, 100 + d, 1e-9);
    EXPECT_NEAR(moved->end.y, 100, 1e-9);

    // The right side of the turned box lies at the top on the page; pulling it up 20 widens it.
    f.select({1});
    // In the box's own frame (400, 325) is the middle of its right side. Turned by 90 degrees
    // about (350, 325) it lies at (350, 375), so a pull of (0, 20) on the page is (20, 0) in the
    // frame: the width grows from 100 to 120 and the height stays.
    const Vec2 right = ostrel::MarkupHitTesting::worldPoint({400, 325}, f.at(1));
    f.playChecked(pointer, {down(right), drag(right + Vec2{0, 20}), up(right + Vec2{0, 20})});
    const auto* rect = f.at(1).geometry.as<MarkupGeometry::Rectangle>();
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->rect.width, 120, 1e-9);
    EXPECT_NEAR(rect->rect.height, 50, 1e-9);
}

TEST(DocumentSessionSelection, AnnotationsFollowTheDragWithoutAStep) {
    const QList<Markup> markups = {rectangleMarkup({100, 100, 100, 100}, 1),
                                   rectangleMarkup({100, 400, 100, 100}, 2, 1)};
    // Three ways to end a drag without a recorded change. They share the checks before and after,
    // since all of them must arrive at the same state.
    for (const char* ending : {"cancel", "release unchanged", "save"}) {
        SCOPED_TRACE(ending);
        Fixture f(markups);
        f.select({0, 1});
        const ostrel::History history = f.session->history();
        // Left open on purpose, so the checks that follow see the session in the middle of a drag.
        // The offset is (140 - 100, 200 - 140) = (40, 60).
        f.playChecked(contextFor(EditorTool::pointer), {down({100, 140}), drag({140, 200})});
        for (qsizetype i = 0; i < 2; ++i) {
            const Markup shown = f.session->annotationMap().value(markups[i].id)->markup();
            EXPECT_EQ(shown.geometry,
                      ostrel::MarkupTransform::translated(markups[i], {40, 60}, std::nullopt).geometry);
        }
        // While the annotations and the displayed markups have moved, the state, the history and
        // the dirty flag must still be those from before the press.
        EXPECT_EQ(f.session->state().markups, markups);
        EXPECT_EQ(f.session->history(), history);
        EXPECT_FALSE(f.session->isDirty());
        EXPECT_NE(f.session->displayMarkups(), markups);

        // The view compares the characters; comparing the two char pointers would compare
        // addresses.
        if (QByteArrayView(ending) == "cancel") {
            f.session->cancelInteraction();
        } else if (QByteArrayView(ending) == "release unchanged") {
            // Goes back to the press point before releasing, so the total offset is zero and no
            // step is due.
            f.playChecked(contextFor(EditorTool::pointer), {drag({100, 140}), up({100, 140})});
        } else {
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("saved.pdf"));
            // Has to run before the document is written: it ends the gesture and puts the
            // annotations back to the committed markups. Otherwise the file would contain the
            // positions shown during the drag.
            EXPECT_EQ(f.session->prepareForSave(), std::nullopt);
            EXPECT_TRUE(f.session->interaction().isNone());
            ASSERT_TRUE(f.session->pdfDocument().save(file));
            // Reading the file into a second session shows what was really written, independent of
            // what the first session still holds in memory.
            DocumentSession reopened(*PdfDocument::open(file), file, QStringLiteral("saved"));
            EXPECT_EQ(reopened.state().markups, markups);
        }
        EXPECT_EQ(f.session->displayMarkups(), markups);
        for (const Markup& m : markups) {
            EXPECT_EQ(f.session->annotationMap().value(m.id)->markup(), m);
        }
        EXPECT_EQ(f.session->history(), history);
        EXPECT_TRUE(holdsInvariants(*f.session, f.foreign));
    }
}

TEST(DocumentSessionSelection, APreviewWithoutAnnotationStaysShown) {
    // A markup on a page the document does not have: no annotation to move.
    const QList<Markup> markups = {rectangleMarkup({100, 100, 100, 100}, 1, 7)};
    Fixture f(markups);
    f.select({0});
    f.session->pointerDown(7, {100, 140}, 1, contextFor(EditorTool::pointer));
    f.session->pointerDragged(7, {110, 140}, contextFor(EditorTool::pointer));
    // With no annotation to carry the movement, the preview in displayMarkups is the only place
    // where the drag can be seen.
    EXPECT_TRUE(f.session->annotationMap().isEmpty());
    ASSERT_EQ(f.session->displayMarkups().size(), 1);
    // Dragging from x 100 to x 110 moves the left edge from 100 to 110, although the page does not
    // exist.
    EXPECT_EQ(f.session->displayMarkups()[0].geometry,
              MarkupGeometry(MarkupGeometry::Rectangle{{110, 100, 100, 100}}));
    EXPECT_TRUE(holdsInvariants(*f.session, f.foreign));
}
