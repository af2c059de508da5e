#pragma once

#include "markup/Markup.h"
#include "editing/MarkupDraft.h"
#include "geometry/Rect2.h"
#include "geometry/Vec2.h"

#include <QList>
#include <QString>

#include <optional>

// Builds new markups from a gesture's input. Input below a builder's minimum
// size gives nothing; every result is remeasured against the draft's scale.
namespace ostrel::MarkupFactory {

// Shortest accepted line, callout leader and path, in page points.
inline constexpr double minimumLength = 1.0;

std::optional<Markup> pen(const QList<Vec2>& points, const MarkupDraft& draft);
std::optional<Markup> highlight(const QList<Rect2>& rects, const MarkupDraft& draft);
std::optional<Markup> textBox(const Rect2& rect, const QString& text, const MarkupDraft& draft);
std::optional<Markup> callout(const Vec2& tip, const Vec2& boxAnchor, const QString& text, const MarkupDraft& draft);
std::optional<Markup> rectangle(const Vec2& from, const Vec2& to, const MarkupDraft& draft);
std::optional<Markup> ellipse(const Vec2& from, const Vec2& to, const MarkupDraft& draft);
std::optional<Markup> cloud(const Vec2& from, const Vec2& to, const MarkupDraft& draft);
std::optional<Markup> cloud(const QList<Vec2>& points, const MarkupDraft& draft);
std::optional<Markup> cumulus(const QList<Vec2>& points, const Rect2& textRect, const QString& text,
                              const MarkupDraft& draft);
// An arrow or length kind keeps its kind; every other kind makes a plain line.
std::optional<Markup> line(const Vec2& from, const Vec2& to, MarkupKind kind, const MarkupDraft& draft);
// Fewest points a path is built from: 3 closed, 2 open.
inline constexpr qsizetype minimumPathPoints(bool closed) {
    return closed ? 3 : 2;
}
// The cloud kind is built as a clicked cloud.
std::optional<Markup> path(const QList<Vec2>& points, bool closed, MarkupKind kind, const MarkupDraft& draft);
Markup count(const Vec2& at, const MarkupDraft& draft);

// One past the largest index of the counts of that page and subject; 1 when there
// are none. Stays at the largest int instead of overflowing.
int nextCountIndex(const QList<Markup>& markups, int pageIndex, const QString& subject);

} // namespace ostrel::MarkupFactory
