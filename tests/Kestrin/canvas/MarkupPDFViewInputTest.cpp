/*
 * Sends mouse, key, wheel and gesture events to a shown canvas and checks where each ends up: in
 * the session as a drawing, move or command, in the canvas as a pan, zoom or text selection, or in
 * a callback as a tool request. A typical test builds a fresh CanvasRig, adds markups, selects by
 * id, sets rig.tool.tool and sends events at page points converted by rig.at(). Page y runs up
 * from the bottom edge and view y runs down, so signs flip between the two. Converted points hold
 * only until the next scroll or zoom.
 */
#include <gtest/gtest.h>

#include "CanvasInputSupport.h"
#include "CanvasTestFiles.h"

#include "canvas/AppCursors.h"
#include "editing/MarkupCommand.h"
#include "markup/MarkupHitTesting.h"

#include <QClipboard>
#include <QStyleHints>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace kestrin;
using canvastest::CanvasRig;
using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupKind;
using ostrel::Rect2;
using ostrel::Vec2;

namespace {

// The rectangle is given as x, y, width and height from its lower left corner: {100, 400, 200,
// 150} reaches from (100, 400) to (300, 550).
Markup rectangleAt(const Rect2& rect, int page = 0, int serial = 1, bool locked = false, double rotation = 0) {
    Markup m = kestrin::testing::markupOn(MarkupKind::rectangle, page, serial);
    m.geometry = ostrel::MarkupGeometry::Rectangle{rect};
    m.isLocked = locked;
    m.rotationDegrees = rotation;
    return m;
}

void add(DocumentSession& session, const Markup& m) {
    session.perform(ostrel::MarkupCommand::addMarkup(m));
}

// Names a plain shape the same way as cursorOf(), so the two compare as strings.
QString named(Qt::CursorShape shape) {
    return CanvasRig::describe(QCursor(shape));
}

} // namespace

// ---- the press road ----

TEST(MarkupPDFViewInput, EachPressTakesTheRoadItsToolAndPlaceGive) {
    // Places are relative to the two rectangles each case adds: a free one from (100, 400) to
    // (300, 550) and a locked one from (350, 100) to (450, 200).
    enum class Place { emptyPage, body, cornerHandle, ring, lockedRing, besidePage, noDocument };
    struct Case {
        const char* name;
        EditorTool tool;
        Place place;
        // Judged by whether the press caused a redraw. A press can be heard by the session and
        // start a pan as well, as the pointer does on an empty page.
        bool sessionHears;
        bool pans;
        bool showsProperties;
        QString cursor;  // empty: not set by the press
    };
    const QString closed = named(Qt::ClosedHandCursor);
    const QString arrow = named(Qt::ArrowCursor);
    // The pointer pans wherever it finds nothing to grab, and a locked markup's ring counts as
    // nothing. The hand pans without telling the session, even on a markup. Select and rectangle
    // do not pan and leave the cursor as it was. Without a document the session hears of no press,
    // though the pointer still pans.
    const Case cases[] = {
        {"pointer, empty page", EditorTool::pointer, Place::emptyPage, true, true, false, closed},
        {"pointer, body of the selected", EditorTool::pointer, Place::body, true, false, true, arrow},
        {"pointer, corner handle", EditorTool::pointer, Place::cornerHandle, true, false, true,
         CanvasRig::describe(AppCursors::diagonal(true))},
        {"pointer, rotation ring", EditorTool::pointer, Place::ring, true, false, true,
         CanvasRig::describe(AppCursors::rotate())},
        {"pointer, ring of a locked one", EditorTool::pointer, Place::lockedRing, true, true, false, closed},
        {"pointer, beside the page", EditorTool::pointer, Place::besidePage, true, true, false, closed},
        {"pointer, no document", EditorTool::pointer, Place::noDocument, false, true, false, closed},
        {"hand, empty page", EditorTool::hand, Place::emptyPage, false, true, false, closed},
        {"hand, body", EditorTool::hand, Place::body, false, true, false, closed},
        {"select, empty page", EditorTool::select, Place::emptyPage, true, false, false, {}},
        {"select, body of the selected", EditorTool::select, Place::body, true, false, true, {}},
        {"select, no document", EditorTool::select, Place::noDocument, false, false, false, {}},
        {"rectangle, empty page", EditorTool::rectangle, Place::emptyPage, true, false, false, {}},
        {"rectangle, beside the page", EditorTool::rectangle, Place::besidePage, true, false, false, {}},
        {"rectangle, no document", EditorTool::rectangle, Place::noDocument, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasRig rig;
        const Markup free = rectangleAt({100, 400, 200, 150}, 0, 1);
        const Markup locked = rectangleAt({350, 100, 100, 100}, 0, 2, true);
        add(*rig.session, free);
        add(*rig.session, locked);
        // A handle or ring belongs to a selected markup, so the place decides which of the two is
        // selected.
        rig.session->setSelection({c.place == Place::lockedRing ? locked.id : free.id});
        if (c.place == Place::emptyPage) {
            rig.session->setSelection({});
        }
        rig.tool.tool = c.tool;
        QPointF at;
        switch (c.place) {
        case Place::emptyPage:
        case Place::noDocument:
            at = rig.at(0, 400, 600);
            break;
        case Place::body:
            // On the left edge but clear of its handles: the side handle is at y 475 and the
            // corner at 400, so 440 is 35 and 40 points away.
            at = rig.at(0, 100, 440);
            break;
        case Place::cornerHandle:
            // Page y runs up, so y 550 makes this the top left corner.
            at = rig.at(0, 100, 550);
            break;
        case Place::ring:
            // Ten points out from the corner both ways: past the handle, but still on the rotation
            // ring.
            at = rig.at(0, 90, 560);
            break;
        case Place::lockedRing:
            // The same ten-point offset, from the locked rectangle's top left corner at (350,
            // 200).
            at = rig.at(0, 340, 210);
            break;
        case Place::besidePage:
            // Twenty view points left of the page, level with page y 600.
            at = QPointF(rig.view.pageRect(0).left() - 20, rig.at(0, 0, 600).y());
            break;
        }
        if (c.place == Place::noDocument) {
            // Done only now, because the point above was converted while the document was still
            // there.
            rig.view.setDocument(std::nullopt);
        }
        // No press sets the blank cursor, so finding it afterwards proves that the press left the
        // cursor alone.
        rig.view.viewport()->setCursor(Qt::BlankCursor);
        // Adding and selecting come before this, and only redraws from the press itself may count.
        rig.view.redraws = 0;
        rig.press(at);
        EXPECT_EQ(rig.view.redraws > 0, c.sessionHears);
        EXPECT_EQ(rig.view.panAnchor().has_value(), c.pans);
        EXPECT_EQ(rig.propertiesShown, c.showsProperties ? 1 : 0);
        // The press takes the focus in every case, even without a document, so that keys reach the
        // canvas next.
        EXPECT_TRUE(rig.view.hasFocus());
        if (!c.cursor.isEmpty()) {
            EXPECT_EQ(rig.cursorOf(), c.cursor);
        } else {
            EXPECT_EQ(rig.cursorOf(), named(Qt::BlankCursor));
        }
        if (c.tool == EditorTool::rectangle && c.sessionHears) {
            // The press alone starts the drag, before any move. ASSERT stops here on null, as the
            // lines below read through the pointer.
            const auto* drag = rig.session->interaction().as<Interaction::DragRect>();
            ASSERT_TRUE(drag);
            EXPECT_EQ(drag->page, 0);
            // Beside the page the drag starts on its left edge: a drawing stays on its page.
            if (c.place == Place::besidePage) {
                // The press was 20 points left of the page, which would be x -20; it is held at 0.
                EXPECT_EQ(drag->origin.x, 0);
            } else {
                EXPECT_GT(drag->origin.x, 0);
            }
        }
    }
}

TEST(MarkupPDFViewInput, APointerDragOnEmptySpaceScrollsOneToOneAndItsReleaseTellsTheSessionNothing) {
    // The viewport is smaller than the page both ways, so both scroll bars have room to move.
    CanvasRig rig(kestrin::testing::pagesWithAnnotations(2), QSize(500, 400));
    // Starting away from zero keeps the pan below from being clamped.
    rig.view.horizontalScrollBar()->setValue(50);
    rig.view.verticalScrollBar()->setValue(100);
    // Converted after scrolling, because the same page point lies elsewhere in the view before it.
    const QPointF start = rig.at(0, 300, 600);
    rig.press(start);
    rig.redrawsAfterPress = rig.view.redraws;
    rig.drag(start + QPointF(-20, -30));
    // The page follows the pointer: 20 to the left raises the bar from 50 to 70, and 30 up raises
    // the other from 100 to 130.
    EXPECT_EQ(rig.view.horizontalScrollBar()->value(), 70);
    EXPECT_EQ(rig.view.verticalScrollBar()->value(), 130);
    rig.drag(start + QPointF(-10, -10));
    // Measured from the press and not from the last step: 10 from the start gives 50 + 10 and 100
    // + 10, wherever the pointer has been in between.
    EXPECT_EQ(rig.view.horizontalScrollBar()->value(), 60);
    EXPECT_EQ(rig.view.verticalScrollBar()->value(), 110);
    // The session heard the press but began nothing, so the pan belongs to the canvas alone.
    EXPECT_TRUE(rig.session->interaction().isNone());
    EXPECT_EQ(rig.cursorOf(), named(Qt::ClosedHandCursor));
    EXPECT_EQ(rig.view.redraws, rig.redrawsAfterPress);  // pan steps are not gestures
    rig.release(start + QPointF(-10, -10));
    EXPECT_EQ(rig.view.redraws, rig.redrawsAfterPress);  // no pointerUp
    EXPECT_FALSE(rig.view.panAnchor());
    EXPECT_EQ(rig.cursorOf(), named(Qt::OpenHandCursor));
}

TEST(MarkupPDFViewInput, ADoubleClickIsAPressWithClickCountTwoAndRightPressesNeverReachTheSession) {
    CanvasRig rig;
    rig.tool.tool = EditorTool::polyline;
    const QPointF a = rig.at(0, 100, 100);
    const QPointF b = rig.at(0, 200, 150);
    rig.press(a);
    rig.release(a);
    rig.press(b);
    rig.release(b);
    // Single clicks add points and leave the list open; a release does not end it.
    ASSERT_TRUE(rig.session->interaction().is<Interaction::Poly>());
    rig.mouse(QEvent::MouseButtonDblClick, b);  // a count of 2 finishes the list
    rig.release(b);
    EXPECT_TRUE(rig.session->interaction().isNone());
    // The finished list becomes one markup, and the release after the double click adds no second
    // one.
    ASSERT_EQ(rig.session->state().markups.size(), 1);
    EXPECT_EQ(rig.session->state().markups.front().kind, MarkupKind::polyline);

    rig.tool.tool = EditorTool::rectangle;
    rig.view.redraws = 0;
    rig.mouse(QEvent::MouseButtonPress, a, Qt::RightButton);
    rig.mouse(QEvent::MouseButtonRelease, a, Qt::RightButton);
    // Neither the right press nor its release asks for a redraw, so the rectangle tool never began
    // a drag.
    EXPECT_EQ(rig.view.redraws, 0);
    EXPECT_TRUE(rig.session->interaction().isNone());
}

TEST(MarkupPDFViewInput, AThirdClickWithinTheDoubleClickIntervalCountsThree) {
    // A count of 2 or more on a text box with the pointer asks for its text; 1 does not.
    CanvasRig rig;
    Markup box = kestrin::testing::markupOn(MarkupKind::textBox, 0, 1);
    box.geometry = ostrel::MarkupGeometry::Text{{100, 400, 120, 60}, QStringLiteral("Text"), std::nullopt};
    rig.session->perform(ostrel::MarkupCommand::addMarkup(box));
    rig.tool.tool = EditorTool::pointer;
    // The middle of the box, which spans x 100 to 220 and y 400 to 460.
    const QPointF on = rig.at(0, 160, 430);
    // A prompt left from one click would let the next check pass by itself, so it is cleared in
    // between.
    auto clear = [&] { rig.session->setTextPrompt(std::nullopt); };

    rig.press(on);
    rig.release(on);
    EXPECT_FALSE(rig.session->textPrompt());
    rig.mouse(QEvent::MouseButtonDblClick, on);
    rig.release(on);
    EXPECT_TRUE(rig.session->textPrompt());
    clear();
    // Qt has no event for a third click: it comes as a plain press, so the canvas must count it
    // from the time since the click before.
    rig.press(on);  // 10 ms later: the third click
    rig.release(on);
    EXPECT_TRUE(rig.session->textPrompt());
    clear();
    // One millisecond past the platform's own interval, read at run time because it is a setting.
    rig.clock += quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) + 1;
    rig.press(on);  // too late: a first click again
    rig.release(on);
    EXPECT_FALSE(rig.session->textPrompt());
}

// ---- keys ----

TEST(MarkupPDFViewInput, KeysActInTheirOrder) {
    // Leaves a cloud outline of three points open. A failed ASSERT in here returns from the lambda
    // only, not from the test.
    auto cloudOutline = [](CanvasRig& rig) {
        rig.tool.tool = EditorTool::cloud;
        for (const QPointF p : {rig.at(0, 100, 100), rig.at(0, 200, 100), rig.at(0, 200, 200)}) {
            rig.press(p);
            rig.release(p);
        }
        ASSERT_TRUE(rig.session->interaction().is<Interaction::Poly>());
    };
    {
        SCOPED_TRACE("Escape cancels, then asks for the pointer");
        CanvasRig rig;
        rig.tool.tool = EditorTool::rectangle;
        rig.press(rig.at(0, 100, 100));
        rig.drag(rig.at(0, 150, 150));
        rig.key(Qt::Key_Escape);
        EXPECT_TRUE(rig.session->interaction().isNone());
        // One Escape does both: it drops the rectangle being drawn and asks for the pointer. The
        // rig only records the request; its own tool stays as it was.
        EXPECT_EQ(rig.toolChanges, std::vector<EditorTool>{EditorTool::pointer});
    }
    {
        SCOPED_TRACE("a line edit with focus keeps every key");
        QWidget host;
        CanvasRig rig;
        auto* edit = new QLineEdit(&host);
        rig.view.setParent(&host);
        host.show();
        edit->setFocus();
        // The focus widget of the window is checked, which holds even if the window is not the
        // active one.
        ASSERT_EQ(host.focusWidget(), edit);
        // Sent to the canvas although the line edit has the focus, so it is the canvas that must
        // decline it.
        rig.key(Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
        rig.key(Qt::Key_Escape);
        EXPECT_TRUE(rig.toolChanges.empty());
        // The view is a member of the rig and not a heap object, so it is taken out of the parent,
        // which deletes the children it still has.
        rig.view.setParent(nullptr);
    }
    {
        SCOPED_TRACE("c closes a cloud outline");
        CanvasRig rig;
        cloudOutline(rig);
        rig.key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
        EXPECT_TRUE(rig.session->interaction().isNone());
        EXPECT_EQ(rig.session->state().markups.size(), 1);
        // While an outline is open, c is used up by closing it and does not also pick the cloud
        // tool.
        EXPECT_TRUE(rig.toolChanges.empty());
    }
    {
        SCOPED_TRACE("Shift+C is looked up as a tool instead");
        CanvasRig rig;
        cloudOutline(rig);
        rig.key(Qt::Key_C, Qt::ShiftModifier, QStringLiteral("C"));
        // With Shift the key does not close the outline, which stays open with nothing added.
        EXPECT_TRUE(rig.session->interaction().is<Interaction::Poly>());
        EXPECT_TRUE(rig.session->state().markups.isEmpty());
        EXPECT_TRUE(rig.toolChanges.empty());  // Shift+C picks no tool
    }
    {
        SCOPED_TRACE("c without an outline picks the cloud tool; R the rectangle");
        CanvasRig rig;
        rig.key(Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
        rig.key(Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
        EXPECT_EQ(rig.toolChanges, (std::vector<EditorTool>{EditorTool::cloud, EditorTool::rectangle}));
    }
    {
        SCOPED_TRACE("=, + typed with Shift and keypad + zoom in; -, keypad - and the minus sign zoom out");
        CanvasRig rig;
        rig.key(Qt::Key_Equal, Qt::NoModifier, QStringLiteral("="));
        rig.key(Qt::Key_Plus, Qt::ShiftModifier, QStringLiteral("+"));
        rig.key(Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
        rig.key(Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
        rig.key(Qt::Key_Minus, Qt::KeypadModifier, QStringLiteral("-"));
        // Comes with an unknown key code, so only its text shows that it is a minus sign.
        rig.key(Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x2212)));
        // Alt with + is another command: it goes on to the view.
        rig.key(Qt::Key_Plus, Qt::AltModifier | Qt::ShiftModifier, QStringLiteral("+"));
        // This rig has no host that would run commands, so they stay in the session's queue in the
        // order typed.
        const QList<ostrel::ViewCommand> commands = rig.session->takePendingCommands();
        // Seven keys were sent; the one with Alt queues nothing.
        ASSERT_EQ(commands.size(), 6);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(std::holds_alternative<ostrel::ViewCommand::ZoomIn>(commands[i].value), i < 3);
            EXPECT_EQ(std::holds_alternative<ostrel::ViewCommand::ZoomOut>(commands[i].value), i >= 3);
        }
    }
    {
        SCOPED_TRACE("Return finishes a polygon");
        CanvasRig rig;
        rig.tool.tool = EditorTool::polygon;
        for (const QPointF p : {rig.at(0, 100, 100), rig.at(0, 200, 100), rig.at(0, 200, 200)}) {
            rig.press(p);
            rig.release(p);
        }
        // Three points are the fewest that make a polygon, so Return can finish here.
        rig.key(Qt::Key_Return);
        EXPECT_TRUE(rig.session->interaction().isNone());
        ASSERT_EQ(rig.session->state().markups.size(), 1);
        EXPECT_EQ(rig.session->state().markups.front().kind, MarkupKind::polygon);
    }
    for (const int key : {int(Qt::Key_Backspace), int(Qt::Key_Delete)}) {
        SCOPED_TRACE(key == Qt::Key_Backspace ? "Backspace deletes" : "Delete deletes");
        CanvasRig rig;
        const Markup m = rectangleAt({100, 100, 50, 50});
        add(*rig.session, m);
        // The key deletes what is selected, so adding the markup is not enough.
        rig.session->setSelection({m.id});
        rig.key(key);
        EXPECT_TRUE(rig.session->state().markups.isEmpty());
    }
    {
        SCOPED_TRACE("Ctrl with a letter goes on to the view");
        CanvasRig rig;
        // The text is the same as for a plain r; the modifier alone keeps it from picking the
        // rectangle tool.
        rig.key(Qt::Key_R, Qt::ControlModifier, QStringLiteral("r"));
        EXPECT_TRUE(rig.toolChanges.empty());
    }
}

// ---- zoom ----

// The hint of these tools says "Return or Escape finishes": Escape keeps every click once the
// list can make its kind, and drops only a list too short for it.
TEST(MarkupPDFViewInput, EscapeFinishesAPointListThatCanMakeItsKind) {
    const struct {
        EditorTool tool;
        MarkupKind kind;
        // The fewest points that make the kind: two for the open paths, three for those that
        // enclose something.
        int fewest;
    } tools[] = {
        {EditorTool::polyline, MarkupKind::polyline, 2},
        {EditorTool::polygon, MarkupKind::polygon, 3},
        {EditorTool::polylength, MarkupKind::polylength, 2},
        {EditorTool::area, MarkupKind::area, 3},
    };
    const Vec2 clicks[] = {{100, 100}, {250, 100}, {300, 250}, {220, 380}, {90, 300}};
    for (const auto& t : tools) {
        // One point is too few for each kind, two suffice for polyline and polylength only, and
        // five for all four.
        for (const int count : {1, 2, 5}) {
            SCOPED_TRACE(QStringLiteral("%1 with %2 points").arg(ostrel::displayName(t.kind)).arg(count).toStdString());
            CanvasRig rig;
            rig.tool.tool = t.tool;
            for (int i = 0; i < count; ++i) {
                rig.press(rig.at(0, clicks[i].x, clicks[i].y));
                rig.release(rig.at(0, clicks[i].x, clicks[i].y));
            }
            // Points into the interaction itself, so it is read before Escape ends that
            // interaction.
            const auto* poly = rig.session->interaction().as<Interaction::Poly>();
            ASSERT_TRUE(poly);
            ASSERT_EQ(poly->points.size(), count);
            rig.key(Qt::Key_Escape);
            EXPECT_TRUE(rig.session->interaction().isNone());
            // The pointer is asked for whether the points were kept or dropped.
            EXPECT_EQ(rig.toolChanges, std::vector<EditorTool>{EditorTool::pointer});
            if (count < t.fewest) {
                EXPECT_TRUE(rig.session->state().markups.isEmpty());
                continue;
            }
            ASSERT_EQ(rig.session->state().markups.size(), 1);
            const Markup& m = rig.session->state().markups.front();
            EXPECT_EQ(m.kind, t.kind);
            const auto* path = m.geometry.as<ostrel::MarkupGeometry::Path>();
            ASSERT_TRUE(path);
            // All the clicks survive: Escape does not take back the last point.
            EXPECT_EQ(path->points.size(), count);
            // The finished list is undone under the name of its kind, as one drawn markup.
            EXPECT_EQ(rig.session->undoActionName(), ostrel::displayName(t.kind));
        }
    }
}

TEST(MarkupPDFViewInput, WheelAndPinchZoomStayWithinTheLimits) {
    CanvasRig rig;
    const QPointF centre = QRectF(rig.view.viewport()->rect()).center();
    // The angle is in eighths of a degree, and 120 is one notch of an ordinary wheel. The pixel
    // delta is left empty, so only the angle can act.
    auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QWheelEvent event(centre, rig.view.viewport()->mapToGlobal(centre), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(rig.view.viewport(), &event);
    };
    // The value is the change relative to the present scale: the new scale is the old one times 1
    // + value.
    auto pinch = [&](double value) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, centre, centre,
                                  rig.view.viewport()->mapToGlobal(centre), value, QPointF());
        QApplication::sendEvent(rig.view.viewport(), &event);
    };
    rig.view.setAutoScales(true);
    wheel({0, 120});
    // Zooming by hand ends fitting; otherwise the next layout could put the fitted scale back.
    EXPECT_FALSE(rig.view.autoScales());
    // The first notch started from the fitted scale, which depends on the window, so the sums
    // below start again from 1.
    rig.view.setScaleFactor(1);
    wheel({0, 120});
    EXPECT_DOUBLE_EQ(rig.view.scaleFactor(), 1.08);
    wheel({0, -120});
    // A notch up multiplies by 1.08 and one down by 0.92. They do not cancel out: up and then down
    // gives 0.9936.
    EXPECT_DOUBLE_EQ(rig.view.scaleFactor(), 1.08 * 0.92);
    rig.view.setScaleFactor(1);
    wheel({120, 0});  // a horizontal wheel zooms out
    // Only the vertical part decides the direction: with y at 0 the factor is 0.92, even though x
    // is positive.
    EXPECT_DOUBLE_EQ(rig.view.scaleFactor(), 0.92);
    // From 0.92 the limit is reached at the 29th notch; the others push against it, and each step
    // is checked so that none overshoots.
    for (int i = 0; i < 80; ++i) {
        wheel({0, 120});
        ASSERT_LE(rig.view.scaleFactor(), 8);
    }
    EXPECT_EQ(rig.view.scaleFactor(), 8);
    // From 8 down to 0.1 takes 53 notches, so 80 again run well into the limit.
    for (int i = 0; i < 80; ++i) {
        wheel({0, -120});
        ASSERT_GE(rig.view.scaleFactor(), 0.1);
    }
    EXPECT_EQ(rig.view.scaleFactor(), 0.1);
    rig.view.setScaleFactor(2);
    pinch(0.5);
    // 2 times 1.5 is 3, within the limits.
    EXPECT_DOUBLE_EQ(rig.view.scaleFactor(), 3);
    pinch(5);
    // 3 times 6 would be 18, and is held at 8.
    EXPECT_EQ(rig.view.scaleFactor(), 8);
    pinch(-0.999);
    // 8 times 0.001 would be 0.008, and is held at 0.1.
    EXPECT_EQ(rig.view.scaleFactor(), 0.1);
    // Without Ctrl the wheel scrolls.
    rig.view.setScaleFactor(1);
    wheel({0, -120}, Qt::NoModifier);
    EXPECT_EQ(rig.view.scaleFactor(), 1);
}

// ---- a gesture keeps its page ----

TEST(MarkupPDFViewInput, ARectangleDraggedOntoTheNextPageIsCommittedOnItsFirstPageUpToItsEdge) {
    CanvasRig rig;
    rig.view.goToPoint(0, QPointF(300, 0));  // the gap between pages 0 and 1 in the middle
    rig.tool.tool = EditorTool::rectangle;
    const QPointF from = rig.at(0, 300, 100);
    const QPointF to = rig.at(1, 400, 700);
    // Makes sure that the release really lies over page 1; otherwise nothing would cross the
    // boundary.
    ASSERT_EQ(rig.view.pageAt(to, false), 1);
    rig.press(from);
    rig.drag(rig.at(1, 350, 720));
    rig.drag(to);
    // Asked for after two moves over page 1: the drag still belongs to the page where it was
    // pressed.
    const auto* drag = rig.session->interaction().as<Interaction::DragRect>();
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->page, 0);
    EXPECT_EQ(drag->current.y, 0);  // held at page 0's bottom edge, not near the top of page 1
    rig.release(to);
    ASSERT_EQ(rig.session->state().markups.size(), 1);
    const Markup& m = rig.session->state().markups.front();
    EXPECT_EQ(m.pageIndex, 0);
    // From (300, 100) to x 400 with y held at 0. Only the coordinate that left the page is held; x
    // keeps following the pointer.
    const Rect2 r = m.bounds();
    EXPECT_EQ(r.minY(), 0);
    EXPECT_NEAR(r.maxY(), 100, 0.01);
    EXPECT_NEAR(r.maxX(), 400, 0.01);
}

// A drawing begun on the grey background between two pages lands on the nearer page, its
// points held to that page's box however far the pointer strays.
TEST(MarkupPDFViewInput, ADrawingBegunBetweenPagesStaysOnTheNearerPage) {
    enum class Near { first, second };
    const struct {
        const char* name;
        EditorTool tool;
        // Decides both where the press lands, one view point off that page's edge, and which page
        // the later points are measured on.
        Near start;
        std::vector<Vec2> through;  // page points of the start's page, many off it
        int page;
    } cases[] = {
        {"rectangle up into the first page", EditorTool::rectangle, Near::first, {{350, 200}, {400, 300}}, 0},
        {"rectangle down into the second page", EditorTool::rectangle, Near::second, {{350, 700}, {450, 600}}, 1},
        {"rectangle out past the page's side", EditorTool::rectangle, Near::first, {{100, 200}, {-200, 300}}, 0},
        {"pen stroke out past the page's side", EditorTool::pen, Near::first, {{200, 100}, {-80, 150}, {-120, 60}}, 0},
        {"line out to the right", EditorTool::line, Near::second, {{500, 700}, {900, 650}}, 1},
        {"text box", EditorTool::textBox, Near::second, {{200, 740}, {120, 700}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasRig rig;
        rig.view.goToPoint(0, QPointF(300, 0));
        rig.tool.tool = c.tool;
        // The gap in view coordinates, from page 0's bottom edge at y 0 to page 1's top edge at y
        // 792.
        const double gapTop = rig.at(0, 300, 0).y();
        const double gapBottom = rig.at(1, 300, 792).y();
        // With more than 3 points between the pages, a start one point off either edge is on the
        // background and clearly nearer to that page.
        ASSERT_GT(gapBottom - gapTop, 3);
        const QPointF start(rig.at(0, 300, 0).x(), c.start == Near::first ? gapTop + 1 : gapBottom - 1);
        // With false, pageAt gives a negative index off the pages; with true, it gives the nearest
        // page instead.
        ASSERT_LT(rig.view.pageAt(start, false), 0) << "starts on the background";
        const int startPage = c.start == Near::first ? 0 : 1;
        ASSERT_EQ(rig.view.pageAt(start, true), startPage);
        rig.press(start);
        for (const Vec2& p : c.through) {
            rig.drag(rig.at(startPage, p.x, p.y));
        }
        rig.release(rig.at(startPage, c.through.back().x, c.through.back().y));
        ASSERT_EQ(rig.session->state().markups.size(), 1);
        const Markup& m = rig.session->state().markups.front();
        EXPECT_EQ(m.pageIndex, c.page);
        const Rect2 r = m.bounds();
        // The path runs past the edges in several cases, for example to x -200 or 900, yet the
        // result must fit the 612 by 792 page.
        EXPECT_GE(r.minX(), 0);
        EXPECT_GE(r.minY(), 0);
        EXPECT_LE(r.maxX(), 612);
        EXPECT_LE(r.maxY(), 792);
        // Holding must keep the rest of the path: starting at x 300 and ending at -200, held at 0,
        // still leaves a width of 300.
        EXPECT_GT(r.width, 10) << "drawn, not collapsed onto the edge";
    }
}

TEST(MarkupPDFViewInput, AMarkupMovedAcrossThePageBoundaryMovesByExactlyThePointersDistance) {
    CanvasRig rig;
    rig.view.goToPoint(0, QPointF(300, 0));
    const Markup m = rectangleAt({250, 20, 100, 120});
    add(*rig.session, m);
    rig.session->setSelection({m.id});
    // The rectangle's left edge runs from y 20 to 140 with its side handle at 80, so y 50 is 30
    // points from each handle.
    const QPointF grab = rig.at(0, 250, 50);  // on its left edge, away from handles and ring
    const QPointF drop = rig.at(1, 320, 720);
    ASSERT_EQ(rig.view.pageAt(drop, false), 1);
    rig.press(grab);
    // Had the press caught a handle, this would be a resize and the distances below would mean
    // nothing.
    ASSERT_TRUE(rig.session->interaction().is<Interaction::Move>());
    // A stop on the way at another spot: the result may depend only on where the pointer was
    // pressed and released.
    rig.drag(rig.at(1, 300, 760));
    rig.drag(drop);
    rig.release(drop);
    ASSERT_EQ(rig.session->state().markups.size(), 1);
    const Markup& moved = rig.session->state().markups.front();
    // Both ends are converted on page 0, though the drop lies over page 1, so its y comes out
    // negative. That puts both into one coordinate system.
    const QPointF delta = rig.view.convertToPage(drop, 0) - rig.view.convertToPage(grab, 0);
    EXPECT_EQ(moved.pageIndex, 0);
    EXPECT_NEAR(moved.bounds().x, 250 + delta.x(), 1e-6);
    // A move is not held to its page as a drawing is: the markup keeps page index 0 while its y
    // goes below zero.
    EXPECT_NEAR(moved.bounds().y, 20 + delta.y(), 1e-6);
    EXPECT_NEAR(delta.y(), -(rig.at(1, 320, 720).y() - grab.y()), 1e-6);  // one view point, one page point
}

// ---- cursors ----

TEST(MarkupPDFViewCursors, TheCursorPromisesWhatAPressWouldDo) {
    enum class Sel { none, first, both, locked };
    // Pointer and select answer to what lies below them. The rectangle and hand tools show their
    // own cursor even on a handle: at (100, 550) select gives the diagonal arrow, rectangle the
    // cross.
    struct Case {
        const char* name;
        EditorTool tool;
        Sel selection;
        Vec2 point;  // page 0
        QCursor cursor;
    };
    // Markup 1: rectangle (100, 400)-(300, 550); markup 2: a locked rectangle (350, 100)-(450, 200);
    // markup 3: a line from (100, 700) to (300, 700).
    const Case cases[] = {
        {"pointer over empty space", EditorTool::pointer, Sel::none, {400, 600}, QCursor(Qt::OpenHandCursor)},
        {"pointer over a markup", EditorTool::pointer, Sel::none, {100, 440}, QCursor(Qt::ArrowCursor)},
        {"top-left corner", EditorTool::pointer, Sel::first, {100, 550}, AppCursors::diagonal(true)},
        {"top-right corner", EditorTool::pointer, Sel::first, {300, 550}, AppCursors::diagonal(false)},
        {"bottom-right corner", EditorTool::pointer, Sel::first, {300, 400}, AppCursors::diagonal(true)},
        {"top side", EditorTool::pointer, Sel::first, {200, 550}, QCursor(Qt::SizeVerCursor)},
        {"left side", EditorTool::pointer, Sel::first, {100, 475}, QCursor(Qt::SizeHorCursor)},
        {"just outside a corner", EditorTool::pointer, Sel::first, {90, 560}, AppCursors::rotate()},
        {"two selected: no handles", EditorTool::pointer, Sel::both, {100, 550}, QCursor(Qt::ArrowCursor)},
        {"locked: no handles", EditorTool::pointer, Sel::locked, {350, 200}, QCursor(Qt::ArrowCursor)},
        {"locked: no ring", EditorTool::pointer, Sel::locked, {340, 210}, QCursor(Qt::OpenHandCursor)},
        {"select over empty space", EditorTool::select, Sel::none, {400, 600}, QCursor(Qt::ArrowCursor)},
        {"select on a handle", EditorTool::select, Sel::first, {100, 550}, AppCursors::diagonal(true)},
        {"rectangle tool over a handle", EditorTool::rectangle, Sel::first, {100, 550}, QCursor(Qt::CrossCursor)},
        {"hand", EditorTool::hand, Sel::first, {100, 550}, QCursor(Qt::OpenHandCursor)},
        {"text selection", EditorTool::selectText, Sel::none, {400, 600}, QCursor(Qt::IBeamCursor)},
        {"lasso", EditorTool::lasso, Sel::none, {400, 600}, QCursor(Qt::ArrowCursor)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasRig rig;
        const Markup first = rectangleAt({100, 400, 200, 150}, 0, 1);
        const Markup locked = rectangleAt({350, 100, 100, 100}, 0, 2, true);
        // Both are added in every case, so only the selection decides whether handles and ring are
        // there.
        add(*rig.session, first);
        add(*rig.session, locked);
        switch (c.selection) {
        case Sel::none:
            break;
        case Sel::first:
            rig.session->setSelection({first.id});
            break;
        case Sel::both:
            // With two selected the corner at (100, 550) offers no handle, so the point counts as
            // the markup's body and gives the arrow.
            rig.session->setSelection({first.id, locked.id});
            break;
        case Sel::locked:
            rig.session->setSelection({locked.id});
            break;
        }
        rig.tool.tool = c.tool;
        rig.hover(rig.at(0, c.point.x, c.point.y));
        EXPECT_EQ(rig.cursorOf(), CanvasRig::describe(c.cursor));
        // Asking for the cursor directly must agree with what the hover set, so that both ways
        // promise the same press.
        EXPECT_EQ(CanvasRig::describe(rig.view.resolveCursor(rig.at(0, c.point.x, c.point.y), Qt::NoModifier)),
                  CanvasRig::describe(c.cursor));
    }
    {
        SCOPED_TRACE("line ends show the crosshair");
        CanvasRig rig;
        Markup line = kestrin::testing::markupOn(MarkupKind::line, 0, 3);
        line.geometry = ostrel::MarkupGeometry::Line{{100, 700}, {300, 700}};
        add(*rig.session, line);
        rig.session->setSelection({line.id});
        // The second end of the line. It gives the cross, not one of the resize arrows that a
        // rectangle's handles give.
        rig.hover(rig.at(0, 300, 700));
        EXPECT_EQ(rig.cursorOf(), named(Qt::CrossCursor));
    }
}

TEST(MarkupPDFViewCursors, APanKeepsTheClosedHandThroughACursorUpdateAndEndsOpen) {
    CanvasRig rig;
    const QPointF start = rig.at(0, 300, 600);
    // cursorUpdate() is given no position, so the real pointer is put over the spot first.
    QCursor::setPos(rig.view.viewport()->mapToGlobal(start.toPoint()));
    rig.press(start);
    rig.drag(start + QPointF(0, -10));
    // Stands for another cursor having been set during the pan; the update must bring the closed
    // hand back while the pan runs.
    rig.view.viewport()->setCursor(Qt::ArrowCursor);
    rig.view.cursorUpdate();
    EXPECT_EQ(rig.cursorOf(), named(Qt::ClosedHandCursor));
    // The tool changes mid-pan: the release still ends the pan, so hovering shows no closed hand.
    rig.tool.tool = EditorTool::rectangle;
    rig.release(start + QPointF(0, -10));
    // The pan ends by its own anchor and not by the tool in force. An anchor left behind would
    // make later moves look like a pan.
    EXPECT_FALSE(rig.view.panAnchor());
    rig.tool.tool = EditorTool::pointer;
    rig.hover(start);
    EXPECT_EQ(rig.cursorOf(), named(Qt::OpenHandCursor));
    // Tools other than pointer and select put their own cursor over the whole canvas.
    rig.tool.tool = EditorTool::pen;
    // No hover is needed for such a tool: resetting the cursor areas alone shows the cross.
    rig.view.resetCursorRects();
    EXPECT_EQ(rig.cursorOf(), named(Qt::CrossCursor));
}

TEST(MarkupPDFViewCursors, DrawnCursorsAreTheRightWayUp) {
    // "\" runs from the top left to the bottom right: dark pixels there, none at the other corners.
    const QImage backslash = AppCursors::diagonal(true).pixmap().toImage();
    ASSERT_EQ(backslash.size(), QSize(16, 16));
    // Image rows count downward, so (4, 4) is towards the top left and (11, 11) towards the bottom
    // right. A stroke pixel need only be fairly opaque, as its edges may be smoothed; the other
    // two corners must be wholly clear.
    EXPECT_GT(qAlpha(backslash.pixel(4, 4)), 100);
    EXPECT_GT(qAlpha(backslash.pixel(11, 11)), 100);
    EXPECT_EQ(qAlpha(backslash.pixel(11, 4)), 0);
    EXPECT_EQ(qAlpha(backslash.pixel(4, 11)), 0);
    const QImage slash = AppCursors::diagonal(false).pixmap().toImage();
    EXPECT_GT(qAlpha(slash.pixel(11, 4)), 100);
    EXPECT_EQ(qAlpha(slash.pixel(4, 4)), 0);
    // The middle of the 16-pixel image, so a press acts where the two arrow heads meet.
    EXPECT_EQ(AppCursors::diagonal(true).hotSpot(), QPoint(8, 8));
    EXPECT_EQ(AppCursors::rotate().hotSpot(), QPoint(9, 9));
    // The arrow head sits right of the centre, above it (y up: 7 to 12 → rows 6 to 11).
    const QImage rotate = AppCursors::rotate().pixmap().toImage();
    EXPECT_GT(qAlpha(rotate.pixel(14, 8)), 100);
}

// ---- text selection ----

namespace {

// "Hello World" on baseline 700 and "Second line" on baseline 660, Helvetica 24, from x = 72.
QByteArray twoLinePage() {
    // The second offset is relative to the start of the first line, so 700 - 40 puts the other
    // baseline at 660.
    canvastest::PageSpec page;
    page.content = "BT /F1 24 Tf 72 700 Td (Hello World) Tj 0 -40 Td (Second line) Tj ET";
    page.extra = "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                 "/Encoding /WinAnsiEncoding >> >> >>";
    // A second, plain page gives the drag a neighbour to wander onto.
    return canvastest::pagesPdf({page, canvastest::PageSpec{}});
}

} // namespace

TEST(MarkupPDFViewInput, DraggingWithTheTextToolSelectsHighlightsAndCopiesText) {
    CanvasRig rig(twoLinePage());
    rig.view.goToPoint(0, QPointF(300, 680));
    rig.tool.tool = EditorTool::selectText;
    // The letters of "Second" in Helvetica add up to 3391 thousandths of the font size, about 81.4
    // points at size 24. Starting at 72 the word ends near 153.4, and 2 more lands in the space
    // behind it, short of its middle.
    const double afterSecond = 72 + 3391 * 0.024 + 2;
    // Pressed left of the text but level with the first line, so the selection takes that line
    // from its first letter.
    rig.press(rig.at(0, 60, 708));
    rig.drag(rig.at(0, 300, 690));
    // The pointer wanders onto the next page: the selection stays on its own.
    rig.drag(rig.at(1, 100, 100));
    // Eight points above the second baseline, so this is level with the second line.
    rig.drag(rig.at(0, afterSecond, 668));
    rig.release(rig.at(0, afterSecond, 668));
    EXPECT_EQ(rig.view.textSelectionPage(), 0);
    // The first line is taken to its end and the second up to the pointer, joined by one line
    // break.
    EXPECT_EQ(rig.view.selectedText().text, QStringLiteral("Hello World\nSecond"));
    // One rectangle per line, in page coordinates.
    ASSERT_EQ(rig.view.selectedText().lineRects.size(), 2u);
    const QRectF second = rig.view.selectedText().lineRects[1];
    EXPECT_NEAR(second.left(), 72, 0.5);
    EXPECT_NEAR(second.right(), 72 + 3391 * 0.024, 0.5);
    // Selecting text stays in the canvas; the session begins no interaction for it.
    EXPECT_TRUE(rig.session->interaction().isNone());

    // Highlighted: inside the second line's box the page is tinted; right of it, it is not.
    const QImage shown = rig.view.grab().toImage();
    // The rectangle is in page coordinates and the pixels are in view coordinates, so it is mapped
    // before sampling.
    const QRectF box = rig.view.pageToView(0).mapRect(second);
    const QColor tinted = shown.pixelColor(QPointF(box.left() + 1, box.center().y()).toPoint());
    const QColor plain = shown.pixelColor(QPointF(box.right() + 30, box.center().y()).toPoint());
    EXPECT_EQ(plain, QColor(Qt::white));
    EXPECT_NE(tinted, QColor(Qt::white));

    // Copy: the shortcut is taken here before any menu, then the text goes to the clipboard.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    QApplication::sendEvent(&rig.view, &override);
    // An accepted override tells Qt to deliver the key as an ordinary press instead of running a
    // shortcut. The event is sent by hand here, so the press has to be sent by hand as well.
    EXPECT_TRUE(override.isAccepted());
    // Emptied first, so the text found below can only come from this copy.
    QGuiApplication::clipboard()->clear();
    rig.key(Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Hello World\nSecond"));

    // A click elsewhere drops it, and Copy is no longer taken.
    rig.press(rig.at(0, 300, 300));
    rig.release(rig.at(0, 300, 300));
    // A click without a drag leaves no selection, and the page is then -1.
    EXPECT_EQ(rig.view.textSelectionPage(), -1);
    EXPECT_TRUE(rig.view.selectedText().isEmpty());
    QKeyEvent again(QEvent::ShortcutOverride, Qt::Key_C, Qt::ControlModifier, QStringLiteral("c"));
    // An event starts out accepted, so it is marked ignored first; otherwise the flag would say
    // nothing about whether the canvas took the key.
    again.ignore();
    QApplication::sendEvent(&rig.view, &again);
    EXPECT_FALSE(again.isAccepted());

    // Another tool's press drops a selection too.
    rig.press(rig.at(0, 60, 708));
    rig.drag(rig.at(0, 300, 708));
    rig.release(rig.at(0, 300, 708));
    // Without a selection to lose, the last check would pass for nothing.
    ASSERT_FALSE(rig.view.selectedText().isEmpty());
    rig.tool.tool = EditorTool::rectangle;
    // The press alone must drop the selection; no drag or release follows.
    rig.press(rig.at(0, 300, 300));
    EXPECT_TRUE(rig.view.selectedText().isEmpty());
}
