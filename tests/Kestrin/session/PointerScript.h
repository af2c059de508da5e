/*
 * Lets a test write a gesture as a list of small event values and replay it on a session. The
 * factory functions build the events, contextFor supplies the tool settings, and play turns each
 * event into the matching session call, in list order and synchronously.
 */
#pragma once

// Pointer events played into a document session as the canvas would send them.

#include "session/DocumentSession.h"
#include "session/SessionTestSupport.h"
#include "tools/ToolContext.h"

#include <vector>

namespace kestrin::testing {

// One step of a gesture, with its point on the given page. The click count is passed on for a
// press alone, and a finish uses neither point nor page.
struct PointerEvent {
    enum Type { down, drag, move, up, finish } type;
    ostrel::Vec2 point;
    int page = 0;
    int clicks = 1;
    bool shift = false;
};

inline PointerEvent down(ostrel::Vec2 p, int page = 0, int clicks = 1) {
    return {PointerEvent::down, p, page, clicks};
}
inline PointerEvent drag(ostrel::Vec2 p, int page = 0) {
    return {PointerEvent::drag, p, page};
}
inline PointerEvent hover(ostrel::Vec2 p, int page = 0) {
    return {PointerEvent::move, p, page};
}
inline PointerEvent up(ostrel::Vec2 p, int page = 0) {
    return {PointerEvent::up, p, page};
}
inline PointerEvent finish() {
    return {PointerEvent::finish, {}};
}
// Works on its own copy, so it can wrap any factory call, as in shifted(drag(p)), and leave a
// stored event as it was.
inline PointerEvent shifted(PointerEvent e) {
    e.shift = true;
    return e;
}

inline ostrel::ToolContext contextFor(ostrel::EditorTool tool, bool reuse = false) {
    ostrel::ToolContext context;
    context.tool = tool;
    // A tool that makes no markup, such as the pointer, has no kind of its own and gets the
    // rectangle's standard style.
    context.style =
        ostrel::MarkupStyle::standard(ostrel::markupKind(tool).value_or(ostrel::MarkupKind::rectangle));
    context.author = QStringLiteral("Tester");
    context.reuse = reuse;
    return context;
}

inline void play(DocumentSession& session, const ostrel::ToolContext& context, const PointerEvent& e) {
    ostrel::ToolContext c = context;
    // Shift counts if either the context or the event has it. It is set on a copy, so one shifted
    // event doesn't affect those after it.
    c.shift = c.shift || e.shift;
    switch (e.type) {
    case PointerEvent::down:
        session.pointerDown(e.page, e.point, e.clicks, c);
        break;
    case PointerEvent::drag:
        session.pointerDragged(e.page, e.point, c);
        break;
    case PointerEvent::move:
        session.pointerMoved(e.page, e.point, c);
        break;
    case PointerEvent::up:
        session.pointerUp(e.page, e.point, c);
        break;
    case PointerEvent::finish:
        session.finishPoly(c);
        break;
    }
}

// The same context serves the whole list. A list without a release leaves the gesture open, which
// lets a test look at the preview.
inline void play(DocumentSession& session, const ostrel::ToolContext& context,
                 const std::vector<PointerEvent>& events) {
    for (const PointerEvent& e : events) {
        play(session, context, e);
    }
}

// An unfilled rectangle markup with a stable id.
inline ostrel::Markup rectangleMarkup(ostrel::Rect2 r, int serial, int page = 0) {
    ostrel::Markup m = markupOn(ostrel::MarkupKind::rectangle, page, serial);
    m.geometry = ostrel::MarkupGeometry::Rectangle{r};
    return m;
}

// A press, a drag to `to` and the release there.
inline std::vector<PointerEvent> dragged(ostrel::Vec2 from, ostrel::Vec2 to, int page = 0) {
    // A single drag event, already at the end point, stands for the whole movement.
    return {down(from, page), drag(to, page), up(to, page)};
}

} // namespace kestrin::testing
