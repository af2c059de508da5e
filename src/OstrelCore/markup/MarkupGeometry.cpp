/*
 * Converts a shape to and from its JSON object and answers questions about its text and cloud
 * outline. The position of a case in the variant ties the parts together: it picks the stored type
 * name on writing, and fromJson() compares against the same table to choose which members to read.
 * Writing visits the variant and adds the type name last, while reading needs the type first.
 * Decoding errors gather in one reader, and a geometry is returned only when it has recorded none.
 */
#include "markup/MarkupGeometry.h"

#include "geometry/CloudGeometry.h"
#include "support/CanonicalText.h"
#include "support/Json.h"
#include "support/Overloaded.h"

#include <array>
#include <limits>

namespace ostrel {

namespace {

// The order must match the alternatives of Shape, because typeName() indexes this table with
// shape.index() and fromJson() refers to fixed positions. A Line has index 7, is written as "line"
// and is read by the branch for typeNames[7]. Inserting a name in the middle shifts both uses, and
// changing a name makes geometries already stored under it unreadable.
const std::array<QString, 10> typeNames{
    QStringLiteral("stroke"),    QStringLiteral("quads"), QStringLiteral("text"),    QStringLiteral("ellipse"),
    QStringLiteral("rectangle"), QStringLiteral("cloud"), QStringLiteral("cumulus"), QStringLiteral("line"),
    QStringLiteral("path"),      QStringLiteral("count"),
};

// Keeps the order of the points, which defines the outline; an empty list becomes an empty array.
QJsonArray pointsJson(const QList<Vec2>& points) {
    QJsonArray array;
    for (const Vec2& p : points) {
        array.append(p.toJson());
    }
    return array;
}

QJsonArray rectsJson(const QList<Rect2>& rects) {
    QJsonArray array;
    for (const Rect2& r : rects) {
        array.append(r.toJson());
    }
    return array;
}

// A missing or malformed list is recorded in the reader and not reported here, so the caller must
// check ok() before using the points.
QList<Vec2> requirePoints(json::ObjectReader& reader, QStringView key) {
    return reader.require(key, [](const QJsonValue& v) { return json::decodeArray<Vec2>(v, Vec2::fromJson); });
}

// Checks the range before narrowing, so 2147483648 is refused instead of turning into some other
// index. The optional result lets it serve as a decoder for reader.require().
std::optional<int> toIndex(const QJsonValue& value) {
    const std::optional<qint64> n = json::toInt(value);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(*n);
}

} // namespace

// Not defaulted, because QString's own comparison goes by code units and would tell apart an
// accented letter stored as one character from the same letter stored as base plus accent.
bool MarkupGeometry::Text::operator==(const Text& other) const {
    return rect == other.rect && canonicallyEqual(text, other.text) && calloutTip == other.calloutTip;
}

bool MarkupGeometry::Cumulus::operator==(const Cumulus& other) const {
    return points == other.points && textRect == other.textRect && canonicallyEqual(text, other.text);
}

QString MarkupGeometry::typeName() const {
    return typeNames[shape.index()];
}

// An empty text still counts as present: a text shape with no characters gives an empty string,
// not an absent value.
std::optional<QString> MarkupGeometry::textContent() const {
    if (const Text* t = as<Text>()) {
        return t->text;
    }
    if (const Cumulus* c = as<Cumulus>()) {
        return c->text;
    }
    return std::nullopt;
}

std::optional<QList<Vec2>> MarkupGeometry::cloudyOutline() const {
    auto cornersOf = [](const Rect2& r) {
        // The corners follow the perimeter, so joining neighbours never crosses the rectangle. The
        // first corner is not repeated at the end.
        return QList<Vec2>{{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}};
    };
    if (const Ellipse* e = as<Ellipse>()) {
        return CloudGeometry::ellipsePolygon(e->rect, 48);
    }
    if (const Rectangle* r = as<Rectangle>()) {
        return cornersOf(r->rect);
    }
    if (const Cloud* c = as<Cloud>()) {
        return cornersOf(c->rect);
    }
    if (const Cumulus* c = as<Cumulus>()) {
        // Fewer than three points enclose no area a cloud could follow.
        if (c->points.size() >= 3) {
            return c->points;
        }
        return std::nullopt;
    }
    if (const Path* p = as<Path>()) {
        // An open path, or one with too few points, drops through to the absent result, as do
        // strokes, quads, texts, lines and counts.
        if (p->closed && p->points.size() >= 3) {
            return p->points;
        }
    }
    return std::nullopt;
}

// Each lambda builds the members of one case. The visit needs a handler for every alternative, so
// a new one without a lambda fails to compile; fromJson() has no such guard and must be extended
// by hand.
QJsonObject MarkupGeometry::toJson() const {
    QJsonObject object = std::visit(
        Overloaded{
            [](const Stroke& s) { return QJsonObject{{QStringLiteral("points"), pointsJson(s.points)}}; },
            [](const Quads& q) { return QJsonObject{{QStringLiteral("rects"), rectsJson(q.rects)}}; },
            [](const Text& t) {
                QJsonObject o{{QStringLiteral("rect"), t.rect.toJson()}, {QStringLiteral("text"), t.text}};
                // Written only when there is a callout; fromJson() reads the member as optional to
                // match.
                if (t.calloutTip) {
                    o.insert(QStringLiteral("calloutTip"), t.calloutTip->toJson());
                }
                return o;
            },
            [](const Ellipse& e) { return QJsonObject{{QStringLiteral("rect"), e.rect.toJson()}}; },
            [](const Rectangle& r) { return QJsonObject{{QStringLiteral("rect"), r.rect.toJson()}}; },
            [](const Cloud& c) { return QJsonObject{{QStringLiteral("rect"), c.rect.toJson()}}; },
            [](const Cumulus& c) {
                // The text box shares the "rect" member name with the other boxed shapes.
                return QJsonObject{{QStringLiteral("points"), pointsJson(c.points)},
                                   {QStringLiteral("rect"), c.textRect.toJson()},
                                   {QStringLiteral("text"), c.text}};
            },
            [](const Line& l) {
                return QJsonObject{{QStringLiteral("start"), l.start.toJson()}, {QStringLiteral("end"), l.end.toJson()}};
            },
            [](const Path& p) {
                return QJsonObject{{QStringLiteral("points"), pointsJson(p.points)}, {QStringLiteral("closed"), p.closed}};
            },
            [](const Count& c) {
                // The position is stored under "start", like a line's first point.
                return QJsonObject{{QStringLiteral("start"), c.at.toJson()}, {QStringLiteral("index"), c.index}};
            },
        },
        shape);
    // Added here once for all cases. None of them uses a member called "type", so nothing is
    // overwritten.
    object.insert(QStringLiteral("type"), typeName());
    return object;
}

std::optional<MarkupGeometry> MarkupGeometry::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    const QString type = reader.requireString(u"type");
    // Without a type there is no telling which members to expect, so this failure ends the reading
    // at once.
    if (!reader.ok()) {
        return std::nullopt;
    }
    // Stays empty when the type matches no known name, which the check at the end turns into a
    // failure.
    std::optional<MarkupGeometry> geometry;
    if (type == typeNames[0]) {
        // The shape is built even if its points could not be read; the reader's state decides at
        // the end whether it is kept. The other branches work the same way.
        geometry = Stroke{requirePoints(reader, u"points")};
    } else if (type == typeNames[1]) {
        geometry = Quads{reader.require(
            u"rects", [](const QJsonValue& v) { return json::decodeArray<Rect2>(v, Rect2::fromJson); })};
    } else if (type == typeNames[2]) {
        Text text;
        text.rect = reader.require(u"rect", Rect2::fromJson);
        text.text = reader.requireString(u"text");
        text.calloutTip = reader.optional(u"calloutTip", Vec2::fromJson);
        geometry = std::move(text);
    } else if (type == typeNames[3]) {
        geometry = Ellipse{reader.require(u"rect", Rect2::fromJson)};
    } else if (type == typeNames[4]) {
        geometry = Rectangle{reader.require(u"rect", Rect2::fromJson)};
    } else if (type == typeNames[5]) {
        geometry = Cloud{reader.require(u"rect", Rect2::fromJson)};
    } else if (type == typeNames[6]) {
        Cumulus cumulus;
        cumulus.points = requirePoints(reader, u"points");
        // Stored as "rect", not under the field's own name, as toJson() writes it.
        cumulus.textRect = reader.require(u"rect", Rect2::fromJson);
        cumulus.text = reader.requireString(u"text");
        geometry = std::move(cumulus);
    } else if (type == typeNames[7]) {
        Line line;
        line.start = reader.require(u"start", Vec2::fromJson);
        line.end = reader.require(u"end", Vec2::fromJson);
        geometry = line;
    } else if (type == typeNames[8]) {
        Path path;
        path.points = requirePoints(reader, u"points");
        // Required although the field has a default: a path without the flag is rejected, not
        // taken as open.
        path.closed = reader.requireBool(u"closed");
        geometry = std::move(path);
    } else if (type == typeNames[9]) {
        Count count;
        count.at = reader.require(u"start", Vec2::fromJson);
        // An index that is no integer or does not fit an int makes the whole geometry fail.
        count.index = reader.require(u"index", toIndex);
        geometry = count;
    }
    // Catches two separate failures: an unknown type name, and a known one with a member missing
    // or malformed.
    if (!geometry || !reader.ok()) {
        return std::nullopt;
    }
    return geometry;
}

} // namespace ostrel
