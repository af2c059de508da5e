/*
 * Turns gesture input into finished markups. The builders returning an optional first test the
 * size or point count and give nothing if it falls short; a count is always built. Accepted input
 * is wrapped as a geometry and handed to one of the build overloads, which all end in the same
 * function that copies the draft's fields and remeasures. Clouds and cumulus markups adjust the
 * draft's style on the way, and numbering a count scans the draft's existing markups.
 */
#include "editing/MarkupFactory.h"

#include "geometry/Geometry.h"
#include "support/CanonicalText.h"

#include <cmath>
#include <limits>
#include <utility>

namespace ostrel::MarkupFactory {

namespace {

// Both axes must reach the minimum: with a minimum of 1, a drag of 50 by 0.5 is refused. The
// direction of the drag does not matter.
bool dragAtLeast(const Vec2& from, const Vec2& to, double minimum) {
    return std::abs(to.x - from.x) >= minimum && std::abs(to.y - from.y) >= minimum;
}

bool sizeAtLeast(const Rect2& rect, double minimum) {
    return rect.width >= minimum && rect.height >= minimum;
}

MarkupStyle cloudStyle(MarkupStyle style) {
    style.pattern = MarkupStrokePattern::cloud;
    // Negated so that whatever does not compare as above zero, NaN included, becomes 2; a positive
    // intensity such as 1 is kept.
    if (!(style.cloudIntensity > 0)) {
        style.cloudIntensity = 2;
    }
    return style;
}

// Only an absent subject takes the default; an empty one is kept as it is.
QString resolvedSubject(const MarkupDraft& draft, MarkupKind kind) {
    return draft.subject ? *draft.subject : defaultSubject(kind);
}

QString textOr(const QString& text, const char16_t* fallback) {
    return text.isEmpty() ? QString::fromUtf16(fallback) : text;
}

// Style and subject come separately from the draft, so a builder can alter them without copying
// it. Remeasuring is last because it must see the completed markup.
Markup build(MarkupKind kind, MarkupGeometry geometry, const MarkupDraft& draft, MarkupStyle style,
             QString subject) {
    Markup markup;
    markup.id = draft.id;
    markup.kind = kind;
    markup.pageIndex = draft.pageIndex;
    markup.author = draft.author;
    markup.createdAt = draft.now;
    markup.modifiedAt = draft.now;
    markup.subject = std::move(subject);
    markup.style = std::move(style);
    markup.geometry = std::move(geometry);
    return markup.remeasured(draft.scale);
}

Markup build(MarkupKind kind, MarkupGeometry geometry, const MarkupDraft& draft, MarkupStyle style) {
    return build(kind, std::move(geometry), draft, std::move(style), resolvedSubject(draft, kind));
}

Markup build(MarkupKind kind, MarkupGeometry geometry, const MarkupDraft& draft) {
    return build(kind, std::move(geometry), draft, draft.style);
}

} // namespace

std::optional<Markup> pen(const QList<Vec2>& points, const MarkupDraft& draft) {
    QList<Vec2> simplified = Geometry::simplify(points, 0.75);
    // Tested on the simplified points, since those are what the stroke stores; long input that
    // shrinks to one point gives nothing.
    if (simplified.size() < 2) {
        return std::nullopt;
    }
    return build(MarkupKind::pen, MarkupGeometry::Stroke{std::move(simplified)}, draft);
}

std::optional<Markup> highlight(const QList<Rect2>& rects, const MarkupDraft& draft) {
    QList<Rect2> kept;
    for (const Rect2& rect : rects) {
        // Rects are judged one by one: a 40 by 0.5 rect is dropped, while the others still form
        // the highlight.
        if (sizeAtLeast(rect, 1)) {
            kept.append(rect);
        }
    }
    if (kept.isEmpty()) {
        return std::nullopt;
    }
    return build(MarkupKind::highlight, MarkupGeometry::Quads{std::move(kept)}, draft);
}

std::optional<Markup> textBox(const Rect2& rect, const QString& text, const MarkupDraft& draft) {
    if (!sizeAtLeast(rect, 8)) {
        return std::nullopt;
    }
    return build(MarkupKind::textBox, MarkupGeometry::Text{rect, textOr(text, u"Text"), std::nullopt}, draft);
}

std::optional<Markup> callout(const Vec2& tip, const Vec2& boxAnchor, const QString& text, const MarkupDraft& draft) {
    // Written as a negation so that a NaN distance is refused as well; a plain less-than test
    // would let it through.
    if (!(tip.distance(boxAnchor) >= minimumLength)) {
        return std::nullopt;
    }
    // The anchor supplies the box's x and y, not its center, and the box has a fixed size whatever
    // the text.
    const Rect2 box{boxAnchor.x, boxAnchor.y, 160, 64};
    return build(MarkupKind::callout, MarkupGeometry::Text{box, textOr(text, u"Callout"), tip}, draft);
}

std::optional<Markup> rectangle(const Vec2& from, const Vec2& to, const MarkupDraft& draft) {
    if (!dragAtLeast(from, to, 1)) {
        return std::nullopt;
    }
    return build(MarkupKind::rectangle, MarkupGeometry::Rectangle{Rect2::from(from, to)}, draft);
}

std::optional<Markup> ellipse(const Vec2& from, const Vec2& to, const MarkupDraft& draft) {
    if (!dragAtLeast(from, to, 1)) {
        return std::nullopt;
    }
    return build(MarkupKind::ellipse, MarkupGeometry::Ellipse{Rect2::from(from, to)}, draft);
}

std::optional<Markup> cloud(const Vec2& from, const Vec2& to, const MarkupDraft& draft) {
    if (!dragAtLeast(from, to, 8)) {
        return std::nullopt;
    }
    return build(MarkupKind::cloud, MarkupGeometry::Cloud{Rect2::from(from, to)}, draft, cloudStyle(draft.style));
}

std::optional<Markup> cloud(const QList<Vec2>& points, const MarkupDraft& draft) {
    if (points.size() < 3 || !(Geometry::polylineLength(points, true) >= minimumLength)) {
        return std::nullopt;
    }
    return build(MarkupKind::cloud, MarkupGeometry::Path{points, true}, draft, cloudStyle(draft.style));
}

std::optional<Markup> cumulus(const QList<Vec2>& points, const Rect2& textRect, const QString& text,
                              const MarkupDraft& draft) {
    if (points.size() < 3 || !sizeAtLeast(textRect, 8)) {
        return std::nullopt;
    }
    MarkupStyle style = cloudStyle(draft.style);
    // A fill chosen in the draft wins; white is used only when there is none.
    if (!style.fill) {
        style.fill = RGBA::white;
    }
    return build(MarkupKind::cumulus, MarkupGeometry::Cumulus{points, textRect, textOr(text, u"Cumulus")}, draft,
                 std::move(style));
}

std::optional<Markup> line(const Vec2& from, const Vec2& to, MarkupKind kind, const MarkupDraft& draft) {
    if (!(from.distance(to) >= minimumLength)) {
        return std::nullopt;
    }
    // A kind that does not suit a line, such as a rectangle, becomes a plain line instead of being
    // refused.
    const MarkupKind made = (kind == MarkupKind::arrow || kind == MarkupKind::length) ? kind : MarkupKind::line;
    return build(made, MarkupGeometry::Line{from, to}, draft);
}

std::optional<Markup> path(const QList<Vec2>& points, bool closed, MarkupKind kind, const MarkupDraft& draft) {
    // Clouds go elsewhere for their style and three-point minimum. The closed flag is not passed
    // on, so an open request still yields a closed cloud.
    if (kind == MarkupKind::cloud) {
        return cloud(points, draft);
    }
    if (points.size() < minimumPathPoints(closed) || !(Geometry::polylineLength(points, false) >= minimumLength)) {
        return std::nullopt;
    }
    return build(kind, MarkupGeometry::Path{points, closed}, draft);
}

Markup count(const Vec2& at, const MarkupDraft& draft) {
    // Resolved before numbering, because numbers run per page and subject, and the markup must
    // store the same text for the next count to match it.
    QString subject = resolvedSubject(draft, MarkupKind::count);
    const int index = nextCountIndex(draft.existing, draft.pageIndex, subject);
    return build(MarkupKind::count, MarkupGeometry::Count{at, index}, draft, draft.style, std::move(subject));
}

int nextCountIndex(const QList<Markup>& markups, int pageIndex, const QString& subject) {
    // Optional rather than starting at 0, so that negative indices count too: a lone -4 gives -3.
    // Gaps are not filled: 1, 2 and 5 give 6.
    std::optional<int> largest;
    for (const Markup& m : markups) {
        const auto* c = m.geometry.as<MarkupGeometry::Count>();
        if (m.kind == MarkupKind::count && c && m.pageIndex == pageIndex && canonicallyEqual(m.subject, subject) &&
            (!largest || c->index > *largest)) {
            largest = c->index;
        }
    }
    if (!largest) {
        return 1;
    }
    // A crafted payload may already hold the largest index.
    return *largest == std::numeric_limits<int>::max() ? *largest : *largest + 1;
}

} // namespace ostrel::MarkupFactory
