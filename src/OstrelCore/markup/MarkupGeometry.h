#pragma once

#include "geometry/Rect2.h"
#include "geometry/Vec2.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace ostrel {

// The shape of a markup in page points: one of ten forms. Compared by case and
// payload, doubles exactly, texts by canonical equivalence.
struct MarkupGeometry {
    struct Stroke {
        QList<Vec2> points;
        bool operator==(const Stroke&) const = default;
    };
    struct Quads {
        QList<Rect2> rects;
        bool operator==(const Quads&) const = default;
    };
    struct Text {
        Rect2 rect;
        QString text;
        std::optional<Vec2> calloutTip; // end of the callout leader
        bool operator==(const Text& other) const;
    };
    struct Ellipse {
        Rect2 rect;
        bool operator==(const Ellipse&) const = default;
    };
    struct Rectangle {
        Rect2 rect;
        bool operator==(const Rectangle&) const = default;
    };
    struct Cloud {
        Rect2 rect;
        bool operator==(const Cloud&) const = default;
    };
    struct Cumulus {
        QList<Vec2> points; // the cloud polygon
        Rect2 textRect;
        QString text;
        bool operator==(const Cumulus& other) const;
    };
    struct Line {
        Vec2 start;
        Vec2 end;
        bool operator==(const Line&) const = default;
    };
    struct Path {
        QList<Vec2> points;
        bool closed = false;
        bool operator==(const Path&) const = default;
    };
    struct Count {
        Vec2 at;
        int index = 0;
        bool operator==(const Count&) const = default;
    };

    // Alternatives in declaration order of the stored "type" names.
    using Shape = std::variant<Stroke, Quads, Text, Ellipse, Rectangle, Cloud, Cumulus, Line, Path, Count>;
    Shape shape;

    MarkupGeometry() = default;
    template <class T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, MarkupGeometry> && std::is_constructible_v<Shape, T &&>)
    MarkupGeometry(T&& value) : shape(std::forward<T>(value)) {}

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(shape);
    }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&shape);
    }
    template <class T>
    T* as() {
        return std::get_if<T>(&shape);
    }

    // The stored "type" name of the case.
    QString typeName() const;

    // The text of a text or cumulus shape; absent for the others.
    std::optional<QString> textContent() const;

    // The base polygon a revision cloud would follow: the ellipse polygon, the
    // rectangle's corners, or the points of a cumulus or closed path of 3 or more.
    std::optional<QList<Vec2>> cloudyOutline() const;

    bool operator==(const MarkupGeometry&) const = default;

    // {"type": case name, ...members of the case}; see the cpp for member names.
    QJsonObject toJson() const;
    static std::optional<MarkupGeometry> fromJson(const QJsonValue& value);
};

} // namespace ostrel
