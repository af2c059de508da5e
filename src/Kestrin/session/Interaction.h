#pragma once

#include "geometry/Vec2.h"
#include "markup/Handle.h"
#include "markup/Markup.h"

#include <QList>

#include <type_traits>
#include <utility>
#include <variant>

namespace kestrin {

// The pointer gesture a document session has in progress. Points are page points of the
// gesture's page (0-based). A plain value compared field by field; the canvas compares it with
// none() to know whether anything is being drawn.
struct Interaction {
    // A freehand stroke.
    struct Pen {
        int page = 0;
        QList<ostrel::Vec2> points;
        bool operator==(const Pen&) const = default;
    };
    struct DragRect {
        int page = 0;
        ostrel::Vec2 origin;
        ostrel::Vec2 current;
        bool operator==(const DragRect&) const = default;
    };
    struct DragLine {
        int page = 0;
        ostrel::Vec2 origin;
        ostrel::Vec2 current;
        bool operator==(const DragLine&) const = default;
    };
    // Points entered click by click; `hover` is the last pointer position.
    struct Poly {
        int page = 0;
        QList<ostrel::Vec2> points;
        ostrel::Vec2 hover;
        bool operator==(const Poly&) const = default;
    };
    // A cloud or cumulus press, not yet a rectangle drag nor a point-by-point outline.
    struct CloudPending {
        int page = 0;
        ostrel::Vec2 origin;
        ostrel::Vec2 current;
        bool operator==(const CloudPending&) const = default;
    };
    // A closed cumulus outline waiting for the click that places its text box.
    struct CumulusCallout {
        int page = 0;
        QList<ostrel::Vec2> points;
        bool operator==(const CumulusCallout&) const = default;
    };
    // The committed markups as the move began.
    struct Move {
        int page = 0;
        ostrel::Vec2 start;
        QList<ostrel::Markup> originals;
        bool operator==(const Move&) const = default;
    };
    struct Resize {
        int page = 0;
        ostrel::Handle handle = ostrel::Handle::Kind::start;
        ostrel::Markup original;
        bool operator==(const Resize&) const = default;
    };
    // `startAngle` in radians, about `center`.
    struct Rotate {
        int page = 0;
        ostrel::Vec2 center;
        double startAngle = 0;
        ostrel::Markup original;
        bool operator==(const Rotate&) const = default;
    };
    struct Marquee {
        int page = 0;
        ostrel::Vec2 origin;
        ostrel::Vec2 current;
        bool operator==(const Marquee&) const = default;
    };
    struct Lasso {
        int page = 0;
        QList<ostrel::Vec2> points;
        bool operator==(const Lasso&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };

    using Value = std::variant<Pen, DragRect, DragLine, Poly, CloudPending, CumulusCallout, Move, Resize,
                               Rotate, Marquee, Lasso, None>;
    Value value = None{};

    Interaction() = default;
    template <class Case>
    requires std::is_constructible_v<Value, Case> &&
        (!std::is_same_v<std::remove_cvref_t<Case>, Interaction>)Interaction(Case gesture)
        : value(std::move(gesture)) {}

    static Interaction none() { return {}; }
    bool isNone() const { return std::holds_alternative<None>(value); }

    template <class T> bool is() const { return std::holds_alternative<T>(value); }
    template <class T> const T* as() const { return std::get_if<T>(&value); }
    template <class T> T* as() { return std::get_if<T>(&value); }

    bool operator==(const Interaction&) const = default;
};

} // namespace kestrin
