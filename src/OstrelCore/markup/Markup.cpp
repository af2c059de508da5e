/*
 * Works out what a markup implies but does not store: its extents, its measurement, its equality
 * and its JSON form. The extents build on each other: bounds() gives the bare shape,
 * rawDrawingBounds() pads it for what is painted, and drawingBounds() passes that through
 * oriented(), which turns it about the centre of bounds(). The extent functions branch on the
 * geometry's case, while remeasured() branches on the kind first and then checks that the geometry
 * fits. toJson() and fromJson() must agree on member names, and reading yields either a complete
 * markup or nothing.
 */
#include "markup/Markup.h"

#include "geometry/ArrowGeometry.h"
#include "geometry/CloudGeometry.h"
#include "geometry/Geometry.h"
#include "measure/MeasurementEngine.h"
#include "support/CanonicalText.h"
#include "support/EnumNames.h"
#include "support/Json.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace ostrel {

// The stroke pattern alone is enough, so a rectangle, ellipse or path of another kind can be
// cloudy too and then gets the wider margin in rawDrawingBounds().
bool Markup::isCloudy() const {
    return kind == MarkupKind::cloud || kind == MarkupKind::cumulus || style.pattern == MarkupStrokePattern::cloud;
}

namespace {

// Shared by the callout leader and both ends of a line, so their heads are computed with the same
// wing angle.
constexpr double arrowWingDegrees = 26;

} // namespace

// Tries the cases one by one and treats what is left as a count. std::get throws for any other
// case, so a new alternative of the shape needs its own branch above the end, here and in
// rawDrawingBounds().
Rect2 Markup::bounds() const {
    using G = MarkupGeometry;
    if (const auto* s = geometry.as<G::Stroke>()) {
        return Rect2::enclosing(s->points, 0);
    }
    if (const auto* p = geometry.as<G::Path>()) {
        return Rect2::enclosing(p->points, 0);
    }
    if (const auto* q = geometry.as<G::Quads>()) {
        // With no rectangles in the list this start value is also the result.
        Rect2 united = Rect2::zero;
        for (const Rect2& r : q->rects) {
            united = united.united(r);
        }
        return united;
    }
    if (const auto* t = geometry.as<G::Text>()) {
        if (!t->calloutTip) {
            return t->rect;
        }
        const std::array<Vec2, 1> tip{*t->calloutTip};
        return t->rect.united(Rect2::enclosing(tip, 0));
    }
    if (const auto* e = geometry.as<G::Ellipse>()) {
        return e->rect;
    }
    if (const auto* r = geometry.as<G::Rectangle>()) {
        return r->rect;
    }
    if (const auto* c = geometry.as<G::Cloud>()) {
        return c->rect;
    }
    if (const auto* c = geometry.as<G::Cumulus>()) {
        return Rect2::enclosing(c->points, 0).united(c->textRect);
    }
    if (const auto* l = geometry.as<G::Line>()) {
        const std::array<Vec2, 2> ends{l->start, l->end};
        return Rect2::enclosing(ends, 0);
    }
    const auto& c = std::get<G::Count>(geometry.shape);
    // A marker has a fixed size whatever the line width: at (100, 50) the square runs from (88,
    // 38) to (112, 62).
    return {c.at.x - 12, c.at.y - 12, 24, 24};
}

Rect2 Markup::rawDrawingBounds() const {
    using G = MarkupGeometry;
    const double lineWidth = style.lineWidth;
    // The margin is three line widths but at least 4: width 1 gives 4, width 2 gives 6. NaN needs
    // its own test because std::max(NaN, 4.0) returns its first argument, and the NaN would then
    // spread into the rectangle.
    const double m = std::isnan(lineWidth) ? 4.0 : std::max(3 * lineWidth, 4.0);
    // Extra reach for cloud scallops, half a chord at the style's intensity. It is added only for
    // cloud and cumulus shapes and for ellipses, rectangles and paths that are cloudy.
    const double c = CloudGeometry::chord(style.cloudIntensity) / 2;

    if (const auto* s = geometry.as<G::Stroke>()) {
        return Rect2::enclosing(s->points, m);
    }
    if (geometry.is<G::Quads>()) {
        // Quads get a fixed margin of 1; the line width plays no part.
        return bounds().expanded(1);
    }
    if (const auto* t = geometry.as<G::Text>()) {
        const Rect2 box = t->rect.expanded(m);
        if (!t->calloutTip) {
            return box;
        }
        const Vec2 tip = *t->calloutTip;
        // The leader runs from the centre of the text box to the tip. The head is four line widths
        // long but at least 10: width 2 gives 10, width 3 gives 12.
        const auto head = ArrowGeometry::head(t->rect.center(), tip, std::max(4 * lineWidth, 10.0), arrowWingDegrees);
        // Only the head is listed. The rest of the leader needs no points, since it is a straight
        // line between the box centre and the tip, and both lie within the rectangles united
        // below.
        const std::array<Vec2, 4> leader{tip, head[0], tip, head[2]};
        return box.united(Rect2::enclosing(leader, m));
    }
    if (const auto* e = geometry.as<G::Ellipse>()) {
        return e->rect.expanded(isCloudy() ? m + c : m);
    }
    if (const auto* r = geometry.as<G::Rectangle>()) {
        return r->rect.expanded(isCloudy() ? m + c : m);
    }
    if (const auto* cl = geometry.as<G::Cloud>()) {
        return cl->rect.expanded(m + c);
    }
    if (const auto* cu = geometry.as<G::Cumulus>()) {
        return Rect2::enclosing(cu->points, m + c).united(cu->textRect.expanded(m));
    }
    if (const auto* l = geometry.as<G::Line>()) {
        // Room for the two ends and three points from each of two heads. n counts the slots in
        // use, and only those are enclosed; the unused default points would otherwise stretch the
        // rectangle towards them.
        std::array<Vec2, 8> points{l->start, l->end};
        std::size_t n = 2;
        // Five line widths but at least 12: width 2 gives 12, width 3 gives 15.
        const double headLength = std::max(5 * lineWidth, 12.0);
        // The arrow kind has a head at its end even when the style's lineEnd is none.
        if (kind == MarkupKind::arrow || style.lineEnd != MarkupLineEnding::none) {
            for (const Vec2& p : ArrowGeometry::head(l->start, l->end, headLength, arrowWingDegrees)) {
                points[n++] = p;
            }
        }
        if (style.lineStart != MarkupLineEnding::none) {
            // The ends are swapped so that this head points towards the start.
            for (const Vec2& p : ArrowGeometry::head(l->end, l->start, headLength, arrowWingDegrees)) {
                points[n++] = p;
            }
        }
        return Rect2::enclosing(std::span<const Vec2>(points.data(), n), m);
    }
    if (const auto* p = geometry.as<G::Path>()) {
        // Paths get 8 more than the other shapes: at line width 2 the margin is 6 + 8 = 14, plus
        // the half chord when cloudy.
        return Rect2::enclosing(p->points, isCloudy() ? m + 8 + c : m + 8);
    }
    const auto& count = std::get<G::Count>(geometry.shape);
    // Two points wider on each side than the square from bounds().
    return {count.at.x - 14, count.at.y - 14, 28, 28};
}

Rect2 Markup::oriented(const Rect2& rect) const {
    // NaN fails the comparison and so counts as no rotation.
    if (!(std::abs(rotationDegrees) > 0.01)) {
        return rect;
    }
    const double theta = rotationDegrees * std::numbers::pi / 180;
    // The pivot comes from bounds() and not from the rectangle passed in. A drawing box can be
    // lopsided, for example with an arrowhead at one end only, and turning it about its own centre
    // would shift it away from the shape.
    const Vec2 centre = bounds().center();
    std::array<Vec2, 4> corners = rect.corners();
    for (Vec2& corner : corners) {
        corner = corner.rotated(centre, theta);
    }
    // The result is upright again: a 100 by 20 rectangle turned by 90 degrees comes out 20 by 100
    // before the margin.
    return Rect2::enclosing(corners, 1);
}

Rect2 Markup::drawingBounds() const {
    return oriented(rawDrawingBounds());
}

Markup Markup::remeasured(const std::optional<PageScale>& scale) const {
    using G = MarkupGeometry;
    Markup copy = *this;
    switch (kind) {
    case MarkupKind::length:
        if (const auto* l = geometry.as<G::Line>()) {
            const double dx = l->start.x - l->end.x;
            const double dy = l->start.y - l->end.y;
            // The distance is taken in page points and the scale is applied afterwards: from (0,
            // 0) to (30, 40) the length passed on is 50.
            copy.measurement = MeasurementEngine::length(std::sqrt(dx * dx + dy * dy), scale);
        }
        break;
    case MarkupKind::polylength:
        if (const auto* p = geometry.as<G::Path>()) {
            copy.measurement = MeasurementEngine::length(Geometry::polylineLength(p->points, p->closed), scale);
        }
        break;
    case MarkupKind::area:
        // An open path is measured as the polygon of its points.
        if (const auto* p = geometry.as<G::Path>()) {
            copy.measurement = MeasurementEngine::area(Geometry::polygonArea(p->points), scale);
        }
        break;
    case MarkupKind::count:
        if (const auto* c = geometry.as<G::Count>()) {
            // The value is the index stored in the geometry, so the scale has no effect on a
            // count.
            copy.measurement = MeasurementEngine::count(c->index);
        }
        break;
    default:
        copy.measurement.reset();
        break;
    }
    return copy;
}

// Written out by hand because the texts need canonical comparison, so a new field must be added
// here or differences in it go unnoticed. A NaN rotation makes a markup unequal even to itself.
bool Markup::operator==(const Markup& other) const {
    return id == other.id && kind == other.kind && pageIndex == other.pageIndex &&
           canonicallyEqual(author, other.author) && createdAt == other.createdAt &&
           modifiedAt == other.modifiedAt && canonicallyEqual(subject, other.subject) &&
           canonicallyEqual(comments, other.comments) && status == other.status && style == other.style &&
           geometry == other.geometry && measurement == other.measurement && isLocked == other.isLocked &&
           canonicallyEqual(layerName, other.layerName) && rotationDegrees == other.rotationDegrees;
}

QJsonObject Markup::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), json::formatUuid(id)},
        {QStringLiteral("kind"), name(kind)},
        {QStringLiteral("pageIndex"), pageIndex},
        {QStringLiteral("author"), author},
        {QStringLiteral("createdAt"), json::formatDate(createdAt)},
        {QStringLiteral("modifiedAt"), json::formatDate(modifiedAt)},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("comments"), comments},
        {QStringLiteral("status"), name(status)},
        {QStringLiteral("style"), style.toJson()},
        {QStringLiteral("geometry"), geometry.toJson()},
        {QStringLiteral("isLocked"), isLocked},
        {QStringLiteral("layerName"), layerName},
        {QStringLiteral("rotationDegrees"), rotationDegrees},
    };
    // Left out rather than written as null, so a markup without a measurement reads back without
    // one.
    if (measurement) {
        object.insert(QStringLiteral("measurement"), measurement->toJson());
    }
    return object;
}

// Reads every field first and checks the reader once at the end. Failures collect in the reader,
// so the values put into m along the way mean nothing until ok() has been confirmed.
std::optional<Markup> Markup::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    Markup m;
    m.id = reader.requireUuid(u"id");
    m.kind = reader.require(u"kind", enumFromJson<MarkupKind>);
    // Page indices are ints everywhere else; a number beyond that range is no page.
    const qint64 page = reader.requireInt(u"pageIndex");
    if (page < std::numeric_limits<int>::min() || page > std::numeric_limits<int>::max()) {
        // Only marks the failure; reading goes on. The narrowing cast below may then give a
        // meaningless page, for example from 3000000000, but m is dropped at the final check.
        reader.fail();
    }
    m.pageIndex = int(page);
    m.author = reader.requireString(u"author");
    m.createdAt = reader.requireDate(u"createdAt");
    m.modifiedAt = reader.requireDate(u"modifiedAt");
    m.subject = reader.requireString(u"subject");
    m.comments = reader.optionalString(u"comments", QString());
    m.status = reader.optional(u"status", enumFromJson<MarkupStatus>).value_or(MarkupStatus::none);
    m.style = reader.require(u"style", MarkupStyle::fromJson);
    m.geometry = reader.require(u"geometry", MarkupGeometry::fromJson);
    m.measurement = reader.optional(u"measurement", MeasurementValue::fromJson);
    m.isLocked = reader.optionalBool(u"isLocked", false);
    m.layerName = reader.optionalString(u"layerName", QString());
    m.rotationDegrees = reader.optionalDouble(u"rotationDegrees", 0.0);
    if (!reader.ok()) {
        return std::nullopt;
    }
    return m;
}

} // namespace ostrel
