/*
 * Writes an annotation record as a list of named fields for GoogleTest's failure messages.
 * GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the record's namespace
 * and be included where records are compared. Small lambdas format text, colours and point lists,
 * and the body calls them in a fixed order. A measure shows only as present or absent, so two
 * different ones look alike.
 */
#pragma once

#include "annotations/AnnotationSpec.h"

#include <ostream>

namespace ostrel {

// Readable failure messages for record comparisons.
inline void PrintTo(const AnnotationSpec& s, std::ostream* os) {
    // Seventeen significant digits tell any two different doubles apart; with the default six,
    // unequal values could print the same.
    os->precision(17);
    auto text = [](const QString& t) { return "\"" + t.toStdString() + "\""; };
    auto color = [&](const std::optional<RGBA>& c) {
        if (!c) {
            *os << "none";
        } else {
            *os << "(" << c->r << " " << c->g << " " << c->b << " " << c->a << ")";
        }
    };
    auto points = [&](const QList<Vec2>& ps) {
        *os << "[";
        for (const Vec2& p : ps) {
            *os << " (" << p.x << " " << p.y << ")";
        }
        *os << " ]";
    };
    *os << "{name " << text(s.name) << ", subtype " << text(s.subtype) << ", rect (" << s.rect.x << " " << s.rect.y
        << " " << s.rect.width << " " << s.rect.height << "), stroke ";
    color(s.stroke);
    *os << ", fill ";
    color(s.fill);
    *os << ", opacity " << s.opacity << ", lineWidth " << s.lineWidth << ", contents " << text(s.contents)
        << ", author " << text(s.author) << ", subject " << text(s.subject) << ", created "
        << text(s.creationDatePDF) << ", modified " << text(s.modificationDatePDF) << ", flags " << s.flags
        << ", ink [";
    for (const QList<Vec2>& stroke : s.inkList) {
        points(stroke);
    }
    *os << "], vertices ";
    points(s.vertices);
    *os << ", line ";
    // With only one end set, the line prints as an empty list.
    points(s.lineStart && s.lineEnd ? QList<Vec2>{*s.lineStart, *s.lineEnd} : QList<Vec2>{});
    *os << " " << text(s.startEnding) << " " << text(s.endEnding) << ", quads ";
    points(s.quadPoints);
    *os << ", font " << (s.fontName ? text(*s.fontName) : "none") << " " << s.fontSize.value_or(-1) << " ";
    color(s.fontColor);
    *os << ", callout ";
    points(s.callout);
    *os << ", intent " << (s.intent ? text(*s.intent) : "none") << ", cloudy " << s.cloudy << " "
        << s.cloudIntensity << ", payload " << text(s.payloadJSON) << ", measure " << s.measure.has_value() << "}";
}

} // namespace ostrel
