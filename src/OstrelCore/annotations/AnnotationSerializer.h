#pragma once

#include "annotations/AnnotationSpec.h"
#include "annotations/OstrelPayload.h"
#include "markup/Markup.h"
#include "measure/PageScale.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

// Converts between markups (or the page scales) and annotation records. Writing picks
// standard PDF keys for every kind and appends an exact JSON copy of the markup;
// reading restores that copy, or adopts another program's annotation as well as it can.
namespace ostrel::AnnotationSerializer {

// Name and subject of the hidden annotation that stores the page scales.
QString scaleStoreName();
// The same of stores written by the former version; recognised on reading only.
QString legacyScaleStoreName();

// The record of one markup; `scale` is its page's scale, absent when the page has none.
AnnotationSpec spec(const Markup& markup, const std::optional<PageScale>& scale);
// Its /Vertices alone, without the cost of the rest: a polygon's or polyline's points, a
// cloud's corners, a cumulus outline; empty for the other kinds.
QList<Vec2> vertices(const Markup& markup);
// The hidden scale-store record; `scales` maps 0-based page indexes to scales.
AnnotationSpec scaleStoreSpec(const QMap<int, PageScale>& scales, const QDateTime& date);

OstrelPayload payload(const Markup& markup);
// Entries ascending by page; an empty map gives an empty list.
OstrelPayload payload(const QMap<int, PageScale>& scales);

// The visible text of a markup's annotation: the count number, the text of text boxes,
// callouts and cumulus markups, otherwise the measurement text and the trimmed comments.
QString displayedContents(const Markup& markup);

// Where the ray from the centre of `rect` toward `p` leaves the rectangle; the middle
// of the right edge when `p` is the centre. Callout leaders attach here.
Vec2 attachmentPoint(const Rect2& rect, const Vec2& p);

// The markup a record stands for: its payload copy when it has one (placed on
// `pageIndex`, the page the annotation was found on), else the adopted standard keys.
// Absent for scale stores and for annotations that cannot be adopted.
std::optional<Markup> markup(const AnnotationSpec& spec, int pageIndex);
// The same; `adopted` tells whether the markup was adopted from the standard keys (no payload).
std::optional<Markup> markup(const AnnotationSpec& spec, int pageIndex, bool& adopted);
// Adoption from the standard keys alone; `now` stands in for missing dates.
std::optional<Markup> bestEffortMarkup(const AnnotationSpec& spec, int pageIndex, const QDateTime& now);
// The page scales of a scale-store payload (a later entry for a page wins); absent otherwise.
std::optional<QMap<int, PageScale>> scales(const AnnotationSpec& spec);

} // namespace ostrel::AnnotationSerializer
