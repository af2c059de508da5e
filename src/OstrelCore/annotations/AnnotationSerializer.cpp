/*
 * Converts markups to annotation specs and back. When writing, spec() fills the fields a PDF
 * viewer draws from and also stores the whole markup as a JSON payload; when reading, markup()
 * restores from that payload and turns to bestEffortMarkup() only if it holds no markup. Page
 * scales travel separately, in one hidden annotation built by scaleStoreSpec() and read by
 * scales(), and the markup readers reject it. The functions share no mutable state, but both
 * directions depend on the same subtype and intent names, so a change to how a kind is written
 * needs a matching change in bestEffortMarkup().
 */
#include "annotations/AnnotationSerializer.h"

#include "annotations/AnnotationFlags.h"
#include "annotations/MarkupPayloadText.h"
#include "annotations/OstrelJSON.h"
#include "annotations/PDFDateCodec.h"
#include "geometry/CloudGeometry.h"
#include "support/Json.h"
#include "support/NumberFormat.h"

#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::AnnotationSerializer {

namespace {

// Subtype names without the leading slash. The reader strips slashes before it compares with these
// same constants.
const QString kInk = QStringLiteral("Ink");
const QString kHighlight = QStringLiteral("Highlight");
const QString kFreeText = QStringLiteral("FreeText");
const QString kSquare = QStringLiteral("Square");
const QString kCircle = QStringLiteral("Circle");
const QString kLine = QStringLiteral("Line");
const QString kPolyLine = QStringLiteral("PolyLine");
const QString kPolygon = QStringLiteral("Polygon");
const QString kNone = QStringLiteral("None");

// Intents separate kinds that share a subtype: a Line with LineDimension is read back as a length,
// a Polygon with PolygonDimension as an area.
const QString kFreeTextCallout = QStringLiteral("FreeTextCallout");
const QString kPolygonCloud = QStringLiteral("PolygonCloud");
const QString kLineDimension = QStringLiteral("LineDimension");
const QString kPolyLineDimension = QStringLiteral("PolyLineDimension");
const QString kPolygonDimension = QStringLiteral("PolygonDimension");

// A rectangle no smaller than one point each way, so viewers keep the annotation.
Rect2 atLeastOnePoint(const Rect2& r) { return {r.x, r.y, std::max(1.0, r.width), std::max(1.0, r.height)}; }

// Zero, negative and NaN intensities all fail the comparison and become 2; makeCloudy in the
// reader applies the same fallback.
double cloudIntensityOf(const MarkupStyle& style) { return style.cloudIntensity > 0 ? style.cloudIntensity : 2; }

void setCloudy(AnnotationSpec& spec, const MarkupStyle& style) {
    spec.cloudy = true;
    spec.cloudIntensity = cloudIntensityOf(style);
}

void setFont(AnnotationSpec& spec, const MarkupStyle& style) {
    spec.fontName = style.fontName;
    spec.fontSize = style.fontSize;
    spec.fontColor = style.fontColor;
}

// Without a scale the measure entry stays unset, while the dimension intent is still written by
// the caller.
void setMeasure(AnnotationSpec& spec, const std::optional<PageScale>& scale) {
    if (scale) {
        spec.measure = MeasureDictionary(*scale);
    }
}

// Upper left, upper right, lower left, lower right: the PDF quadrilateral order.
QList<Vec2> quadPoints(const MarkupGeometry& geometry) {
    QList<Vec2> points;
    // Any other geometry gives an empty list, not an error.
    if (const auto* quads = geometry.as<MarkupGeometry::Quads>()) {
        points.reserve(quads->rects.size() * 4);
        for (const Rect2& r : quads->rects) {
            points.append({r.minX(), r.maxY()});
            points.append({r.maxX(), r.maxY()});
            points.append({r.minX(), r.minY()});
            points.append({r.maxX(), r.minY()});
        }
    }
    return points;
}

// From the tip straight up or down to the attachment height, then across to it.
QList<Vec2> leader(const Vec2& from, const Rect2& box) {
    // For the box (0, 0, 100, 50) and the tip (250, 75) the attachment is (100, 37.5), so the
    // leader runs (250, 75), (250, 37.5), (100, 37.5). With the tip straight above the centre the
    // last two points coincide.
    const Vec2 a = attachmentPoint(box, from);
    return {from, Vec2{from.x, a.y}, a};
}

// Fields common to all markup kinds. spec() calls this first and then overrides what its kind
// needs, so later assignments there win over these.
AnnotationSpec base(const Markup& markup, const Rect2& rect, const QString& payloadJSON) {
    AnnotationSpec spec;
    // The annotation name is the markup's UUID, which lets bestEffortMarkup() recover the same id
    // even when the payload is gone.
    spec.name = json::formatUuid(markup.id);
    // A placeholder that also remains in place when a pen markup does not hold stroke geometry.
    spec.subtype = kSquare;
    spec.rect = rect;
    spec.stroke = markup.style.stroke;
    spec.fill = markup.style.fill;
    spec.opacity = markup.style.opacity;
    spec.lineWidth = markup.style.lineWidth;
    spec.author = markup.author;
    spec.subject = markup.subject;
    spec.creationDatePDF = PDFDateCodec::string(markup.createdAt);
    spec.modificationDatePDF = PDFDateCodec::string(markup.modifiedAt);
    // The bits combine: a locked markup gets 4 | 128 = 132, an unlocked one 4.
    spec.flags = AnnotationFlags::print | (markup.isLocked ? AnnotationFlags::locked : 0);
    spec.startEnding = kNone;
    spec.endEnding = kNone;
    spec.payloadJSON = payloadJSON;
    return spec;
}

} // namespace

// Written as both name and subject of the scale store annotation, so either field is enough for
// the reader to recognise it.
QString scaleStoreName() { return QStringLiteral("Kestrin.ScaleStore"); }

// Used only for recognition in bestEffortMarkup(); new stores are written under scaleStoreName().
QString legacyScaleStoreName() { return QStringLiteral("OstrelMac.ScaleStore"); }

OstrelPayload payload(const Markup& markup) {
    OstrelPayload p;
    p.version = OstrelPayload::currentVersion;
    p.kind = PayloadKind::markup;
    p.markup = markup;
    return p;
}

// QMap iterates in ascending key order, so the entries come out sorted by page index and the same
// scales give the same sequence.
OstrelPayload payload(const QMap<int, PageScale>& scales) {
    OstrelPayload p;
    p.version = OstrelPayload::currentVersion;
    p.kind = PayloadKind::scaleStore;
    QList<PageScaleEntry> entries;
    entries.reserve(scales.size());
    for (auto it = scales.cbegin(); it != scales.cend(); ++it) {
        entries.append(PageScaleEntry{it.key(), it.value()});
    }
    p.scales = entries;
    return p;
}

// Finds where the ray from the centre of the rectangle through p crosses its border. The direction
// is scaled by the smaller of the two factors that reach a vertical or a horizontal side. For the
// rectangle (0, 0, 100, 50) and p = (250, 75), d is (200, 50), the factors are 50/200 = 0.25 and
// 25/50 = 0.5, and the result is (100, 37.5). A p inside the rectangle gives a factor above 1 and
// is pushed out to the border.
Vec2 attachmentPoint(const Rect2& rect, const Vec2& p) {
    const Vec2 c = rect.center();
    const Vec2 d = p - c;
    // An offset close to zero is left out, which avoids dividing by it; that axis then puts no
    // limit on the factor.
    const bool useX = std::abs(d.x) >= 1e-6;
    const bool useY = std::abs(d.y) >= 1e-6;
    // At the centre there is no direction to follow, so the middle of the right side is chosen.
    // This return also guarantees that t is finite below.
    if (!useX && !useY) {
        return {rect.x + rect.width, c.y};
    }
    double t = std::numeric_limits<double>::infinity();
    if (useX) {
        t = std::min(t, (rect.width / 2) / std::abs(d.x));
    }
    if (useY) {
        t = std::min(t, (rect.height / 2) / std::abs(d.y));
    }
    return c + d * t;
}

// The text other viewers show for the annotation. Counts, cumulus markups and text markups show
// their own content, and their comments travel in the payload alone. The others show the
// measurement first and the comments from the next line on, an order commentWithoutMeasurement()
// relies on when it drops the first line.
QString displayedContents(const Markup& markup) {
    if (const auto* count = markup.geometry.as<MarkupGeometry::Count>()) {
        return formatFixed(double(count->index), 0);
    }
    if (const auto* cumulus = markup.geometry.as<MarkupGeometry::Cumulus>()) {
        return cumulus->text;
    }
    if (const auto* text = markup.geometry.as<MarkupGeometry::Text>()) {
        return text->text;
    }
    const QString comments = markup.comments.trimmed();
    if (!markup.measurement) {
        return comments;
    }
    if (comments.isEmpty()) {
        return markup.measurement->display;
    }
    return markup.measurement->display + QLatin1Char('\n') + comments;
}

// Kinds that are not written with a vertex list return an empty one, as does a geometry that does
// not fit the kind.
QList<Vec2> vertices(const Markup& markup) {
    const MarkupGeometry& geometry = markup.geometry;
    switch (markup.kind) {
    case MarkupKind::cloud:
        if (const auto* cloud = geometry.as<MarkupGeometry::Cloud>()) {
            const Rect2& b = cloud->rect;
            // Corners in order around the rectangle, starting at its origin, so the polygon does
            // not cross itself. rectIfRectangular() can turn them back into a rectangle.
            return {{b.x, b.y}, {b.x + b.width, b.y}, {b.x + b.width, b.y + b.height}, {b.x, b.y + b.height}};
        }
        // A cloud may also be a free path, so it continues to the path check below instead of
        // returning empty.
        break;
    case MarkupKind::cumulus:
        if (const auto* cumulus = geometry.as<MarkupGeometry::Cumulus>()) {
            return cumulus->points;
        }
        return {};
    case MarkupKind::polyline:
    case MarkupKind::polylength:
    case MarkupKind::polygon:
    case MarkupKind::area:
        break;
    default:
        return {};
    }
    if (const auto* path = geometry.as<MarkupGeometry::Path>()) {
        return path->points;
    }
    return {};
}

AnnotationSpec spec(const Markup& markup, const std::optional<PageScale>& scale) {
    std::optional<QString> written = markupPayloadText(markup);
    // The general encoder runs only when markupPayloadText() returns nothing.
    const QString payloadJSON = written ? std::move(*written) : OstrelJSON::encode(payload(markup));
    // A horizontal line can have bounds of zero height; they become one point high here. Cases
    // below that set their own rectangle replace this one.
    const Rect2 rect = atLeastOnePoint(markup.drawingBounds());
    AnnotationSpec s = base(markup, rect, payloadJSON);
    const MarkupStyle& style = markup.style;
    const MarkupGeometry& geometry = markup.geometry;

    switch (markup.kind) {
    case MarkupKind::pen:
        if (const auto* stroke = geometry.as<MarkupGeometry::Stroke>()) {
            s.subtype = kInk;
            s.inkList = {stroke->points};
        }
        break;
    case MarkupKind::highlight:
        s.subtype = kHighlight;
        s.quadPoints = quadPoints(geometry);
        // Replaces the style's width that base() copied; the payload still holds the original
        // value.
        s.lineWidth = 0;
        break;
    case MarkupKind::textBox:
        s.subtype = kFreeText;
        if (const auto* text = geometry.as<MarkupGeometry::Text>()) {
            // The text box's own rectangle is used instead of the drawing bounds, because the
            // reader takes the annotation rectangle as the text rectangle.
            s.rect = atLeastOnePoint(text->rect);
        }
        setFont(s, style);
        break;
    case MarkupKind::callout:
        s.subtype = kFreeText;
        s.intent = kFreeTextCallout;
        if (const auto* text = geometry.as<MarkupGeometry::Text>()) {
            if (text->calloutTip) {
                s.callout = leader(*text->calloutTip, text->rect);
            }
            // The rectangle has to cover the leader as well as the box, with 4 points to spare on
            // each side. A box (0, 0, 100, 50) with its tip at (250, 75) unites to (0, 0, 250, 75)
            // and is written as (-4, -4, 258, 83).
            const Rect2 u = Rect2::enclosing(s.callout, 0).united(text->rect);
            s.rect = {u.x - 4, u.y - 4, std::max(1.0, u.width + 8), std::max(1.0, u.height + 8)};
        }
        setFont(s, style);
        break;
    case MarkupKind::cloud:
        s.subtype = kPolygon;
        s.intent = kPolygonCloud;
        s.vertices = vertices(markup);
        setCloudy(s, style);
        break;
    case MarkupKind::cumulus:
        s.subtype = kPolygon;
        s.intent = kPolygonCloud;
        if (const auto* cumulus = geometry.as<MarkupGeometry::Cumulus>()) {
            s.vertices = vertices(markup);
            setFont(s, style);
            // The leader starts at the cloud and ends at the text. The reader takes its first
            // point as the anchor, and the presence of a callout is what tells a cumulus from a
            // plain cloud.
            const Vec2 n = CloudGeometry::nearestPoint(cumulus->points, cumulus->textRect.center());
            s.callout = leader(n, cumulus->textRect);
        }
        setCloudy(s, style);
        break;
    case MarkupKind::rectangle:
        s.subtype = kSquare;
        if (style.pattern == MarkupStrokePattern::cloud) {
            setCloudy(s, style);
        }
        break;
    case MarkupKind::ellipse:
        s.subtype = kCircle;
        if (style.pattern == MarkupStrokePattern::cloud) {
            setCloudy(s, style);
        }
        break;
    case MarkupKind::line:
    case MarkupKind::arrow:
    case MarkupKind::length:
        s.subtype = kLine;
        if (const auto* line = geometry.as<MarkupGeometry::Line>()) {
            s.lineStart = line->start;
            s.lineEnd = line->end;
        }
        if (markup.kind == MarkupKind::arrow) {
            // The default for an arrow whose style names no end; a style ending set below replaces
            // it.
            s.endEnding = QStringLiteral("ClosedArrow");
        } else if (markup.kind == MarkupKind::length) {
            s.intent = kLineDimension;
            setMeasure(s, scale);
        }
        break;
    case MarkupKind::polyline:
    case MarkupKind::polylength:
        s.subtype = kPolyLine;
        s.vertices = vertices(markup);
        if (markup.kind == MarkupKind::polylength) {
            s.intent = kPolyLineDimension;
            setMeasure(s, scale);
        }
        break;
    case MarkupKind::polygon:
    case MarkupKind::area:
        s.subtype = kPolygon;
        s.vertices = vertices(markup);
        if (markup.kind == MarkupKind::area) {
            s.intent = kPolygonDimension;
            setMeasure(s, scale);
        } else if (style.pattern == MarkupStrokePattern::cloud) {
            setCloudy(s, style);
        }
        break;
    case MarkupKind::count:
        s.subtype = kCircle;
        if (const auto* count = geometry.as<MarkupGeometry::Count>()) {
            // A 22 point square centred on the counted position, so the reader gets that position
            // back as the centre of the rectangle.
            s.rect = {count->at.x - 11, count->at.y - 11, 22, 22};
        }
        break;
    }

    // Runs after the switch so that an ending chosen in the style beats the kind's default. A
    // style value of none leaves the default alone: an arrow with no style ending keeps
    // ClosedArrow.
    if (style.lineStart != MarkupLineEnding::none) {
        s.startEnding = pdfName(style.lineStart);
    }
    if (style.lineEnd != MarkupLineEnding::none) {
        s.endEnding = pdfName(style.lineEnd);
    }
    s.contents = displayedContents(markup);
    return s;
}

// Builds the annotation that carries the scales of the document's pages. It is hidden, fully
// transparent and small, since only its payload matters. The store name in both name and subject
// keeps it from being adopted as a markup even if the payload cannot be decoded.
AnnotationSpec scaleStoreSpec(const QMap<int, PageScale>& scales, const QDateTime& date) {
    AnnotationSpec s;
    s.name = scaleStoreName();
    s.subject = scaleStoreName();
    s.subtype = QStringLiteral("Text");
    s.rect = {0, 0, 8, 8};
    s.opacity = 0;
    s.lineWidth = 0;
    s.author = QStringLiteral("Kestrin");
    s.creationDatePDF = PDFDateCodec::string(date);
    s.modificationDatePDF = s.creationDatePDF;
    s.flags = AnnotationFlags::hidden;
    s.startEnding = kNone;
    s.endEnding = kNone;
    s.payloadJSON = OstrelJSON::encode(payload(scales));
    return s;
}

// Reading.

namespace {

// Both loops stop when the bounds meet, so a name made only of slashes gives an empty string.
// "/Square" becomes "Square".
QString trimmedSlashes(const QString& name) {
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && name[begin] == QLatin1Char('/')) {
        ++begin;
    }
    while (end > begin && name[end - 1] == QLatin1Char('/')) {
        --end;
    }
    return name.mid(begin, end - begin);
}

// The bounding rectangle of each whole group of four points; leftovers are ignored.
QList<Rect2> rectsFromQuads(const QList<Vec2>& points) {
    QList<Rect2> rects;
    // Ten points give two rectangles and leave two points unused. The order within a group does
    // not matter, since only its bounds are taken.
    for (qsizetype i = 0; i + 4 <= points.size(); i += 4) {
        rects.append(Rect2::enclosing(std::span<const Vec2>(points.constData() + i, 4), 0));
    }
    return rects;
}

// Rounded text serves as a set key, so 10.001 and 10.004 count as the same coordinate.
QString pointText(const Vec2& p) { return formatFixed(p.x, 2) + QLatin1Char(',') + formatFixed(p.y, 2); }

// Four points that are the corners of their bounding box, to two decimals.
std::optional<Rect2> rectIfRectangular(const QList<Vec2>& points) {
    if (points.size() != 4) {
        return std::nullopt;
    }
    const Rect2 r = Rect2::enclosing(points, 0);
    QSet<QString> corners;
    for (const Vec2& corner : {Vec2{r.minX(), r.minY()}, Vec2{r.maxX(), r.minY()}, Vec2{r.maxX(), r.maxY()},
                               Vec2{r.minX(), r.maxY()}}) {
        corners.insert(pointText(corner));
    }
    // Comparing sets ignores the order and the starting corner. A diamond such as (5, 0), (10, 5),
    // (5, 10), (0, 5) has the corner (0, 0) in its bounds but not among its points, so it is
    // rejected and stays a path.
    QSet<QString> given;
    for (const Vec2& p : points) {
        given.insert(pointText(p));
    }
    if (corners != given) {
        return std::nullopt;
    }
    return r;
}

bool carriesMeasurementLine(MarkupKind kind) {
    return kind == MarkupKind::length || kind == MarkupKind::polylength || kind == MarkupKind::area ||
           kind == MarkupKind::count;
}

// The writer put the measurement text on the first line of measuring kinds; drop it.
// A CR LF pair is one character to the line splitting, so it does not separate lines.
QString commentWithoutMeasurement(const QString& text, MarkupKind kind) {
    if (!carriesMeasurementLine(kind)) {
        return text;
    }
    // "12.5 m\nCheck" gives "Check", while "A\r\nB\nC" gives "C", because the first line feed
    // follows a carriage return and is skipped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n') && (i == 0 || text[i - 1] != QLatin1Char('\r'))) {
            return text.mid(i + 1);
        }
    }
    // Without a separator the text is taken as the measurement alone, which is what the writer
    // stores when there are no comments.
    return QString();
}

// A whole decimal number that fits the count index (optional sign, ASCII digits only),
// read with overflow checks; anything else is 1.
int countIndex(const QString& text) {
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    // Covers both empty text and a lone sign.
    if (i >= text.size()) {
        return 1;
    }
    // Negative numbers are built downwards by subtracting digits: "-12" goes 0, -1, -10, -12.
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return 1;
        }
        const int digit = int(c - u'0');
        // Signed overflow is undefined in C++, so every step is checked, and a very long run of
        // digits ends as 1.
        if (__builtin_mul_overflow(value, qint64(10), &value) ||
            (negative ? __builtin_sub_overflow(value, qint64(digit), &value)
                      : __builtin_add_overflow(value, qint64(digit), &value))) {
            return 1;
        }
    }
    // Values such as 3000000000 fit 64 bits but not int; a plain cast would change the number.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return 1;
    }
    return int(value);
}

bool isLineArrowEnding(const QString& name) {
    return name == QLatin1String("OpenArrow") || name == QLatin1String("ClosedArrow");
}

// Kind and geometry are chosen together because the kind alone does not fix the geometry: a cloud
// holds either a rectangle or a path.
struct Adopted {
    MarkupKind kind;
    MarkupGeometry geometry;
};

} // namespace

// Returns nullopt when the annotation is not a scale store, but an empty map when it is one
// without scales. If a page appears twice, the later entry replaces the earlier.
std::optional<QMap<int, PageScale>> scales(const AnnotationSpec& spec) {
    const std::optional<OstrelPayload> payload = OstrelJSON::decode<OstrelPayload>(spec.payloadJSON);
    if (!payload || payload->kind != PayloadKind::scaleStore) {
        return std::nullopt;
    }
    QMap<int, PageScale> result;
    for (const PageScaleEntry& entry : payload->scales.value_or(QList<PageScaleEntry>())) {
        // No page can have an index beyond int; such an entry belongs to no page.
        if (entry.page < std::numeric_limits<int>::min() || entry.page > std::numeric_limits<int>::max()) {
            continue;
        }
        result.insert(int(entry.page), entry.scale);
    }
    return result;
}

std::optional<Markup> markup(const AnnotationSpec& spec, int pageIndex) {
    bool adopted = false;
    return markup(spec, pageIndex, adopted);
}

// The flag adopted becomes true only when the markup was derived from the visible fields, which
// lets the caller tell it from one restored out of its payload.
std::optional<Markup> markup(const AnnotationSpec& spec, int pageIndex, bool& adopted) {
    adopted = false;
    const std::optional<OstrelPayload> payload = OstrelJSON::decode<OstrelPayload>(spec.payloadJSON);
    // Checked before the fallback, which would otherwise receive the scale store as if it were a
    // foreign annotation.
    if (payload && payload->kind == PayloadKind::scaleStore) {
        return std::nullopt;
    }
    if (!payload || !payload->markup) {
        std::optional<Markup> found = bestEffortMarkup(spec, pageIndex, QDateTime::currentDateTimeUtc());
        adopted = found.has_value();
        return found;
    }
    Markup restored = *payload->markup;
    // The page the annotation sits on wins: pages may have been moved by another program.
    restored.pageIndex = pageIndex;
    return restored;
}

// Derives a markup from the visible fields alone. It rejects what must not become a markup,
// collects the style, picks kind and geometry by subtype, and assembles the result at the end. The
// time is passed in and used only where the annotation has no usable creation date.
std::optional<Markup> bestEffortMarkup(const AnnotationSpec& spec, int pageIndex, const QDateTime& now) {
    const QString type = trimmedSlashes(spec.subtype);
    for (const QString& store : {scaleStoreName(), legacyScaleStoreName()}) {
        if (spec.name == store || spec.subject == store) {
            return std::nullopt;
        }
    }
    static const QStringList neverAdopted = {"Link",  "Widget", "Popup", "Stamp", "FileAttachment",
                                             "Sound", "Movie",  "Screen"};
    if (neverAdopted.contains(type)) {
        return std::nullopt;
    }
    if (type == QLatin1String("Text") && (spec.flags & AnnotationFlags::hidden) != 0) {
        return std::nullopt;
    }

    // A date the payload cannot store (a PDF date rolled past year 9999 or before year 1)
    // would make the saved markup unreadable, so it counts as missing.
    const auto storableDate = [](const QString& text) {
        const std::optional<QDateTime> date = PDFDateCodec::date(text);
        return date && json::isStorableDate(*date) ? date : std::nullopt;
    };
    // A missing creation date becomes now, and a missing modification date becomes the creation
    // date.
    const QDateTime createdAt = storableDate(spec.creationDatePDF).value_or(now);
    const QDateTime modifiedAt = storableDate(spec.modificationDatePDF).value_or(createdAt);
    // A name that is no UUID gets a random id, so reading the same annotation again yields a
    // different one.
    const QUuid id = json::parseUuid(spec.name).value_or(QUuid::createUuid());
    const QString author = spec.author.isEmpty() ? QStringLiteral("Unknown") : spec.author;

    MarkupStyle style;
    style.stroke = RGBA::red;
    style.fill = std::nullopt;
    style.lineWidth = 2;
    style.opacity = 1;
    style.fontName = QStringLiteral("Helvetica");
    style.fontSize = 14;
    style.fontColor = RGBA::red;
    style.pattern = MarkupStrokePattern::solid;
    style.lineStart = MarkupLineEnding::none;
    style.lineEnd = MarkupLineEnding::none;
    style.textAlignment = MarkupTextAlignment::left;
    style.cloudIntensity = 2;
    style.cloudInverted = false;
    if (spec.stroke) {
        style.stroke = *spec.stroke;
    }
    // Fill, width and opacity are taken as they are, and no fill stays no fill. Only the optional
    // stroke and font fields keep the defaults above when absent.
    style.fill = spec.fill;
    style.lineWidth = spec.lineWidth;
    style.opacity = spec.opacity;
    if (spec.fontName) {
        style.fontName = *spec.fontName;
    }
    if (spec.fontSize) {
        style.fontSize = *spec.fontSize;
    }
    if (spec.fontColor) {
        style.fontColor = *spec.fontColor;
    }
    const auto makeCloudy = [&style, &spec] {
        style.pattern = MarkupStrokePattern::cloud;
        style.cloudIntensity = spec.cloudIntensity > 0 ? spec.cloudIntensity : 2;
    };
    const QString intent = spec.intent.value_or(QString());

    std::optional<Adopted> adopted;
    if (type == kInk) {
        // Only a single stroke is adopted: the markup holds one, and its annotation is
        // rewritten on saving, which would drop every further stroke.
        if (spec.inkList.size() == 1 && spec.inkList.first().size() >= 2) {
            adopted = Adopted{MarkupKind::pen, MarkupGeometry::Stroke{spec.inkList.first()}};
        }
    } else if (type == kHighlight || type == QLatin1String("Underline") || type == QLatin1String("StrikeOut") ||
               type == QLatin1String("Squiggly")) {
        const QList<Rect2> rects = rectsFromQuads(spec.quadPoints);
        if (!rects.isEmpty()) {
            adopted = Adopted{MarkupKind::highlight, MarkupGeometry::Quads{rects}};
        }
    } else if (type == kSquare) {
        if (spec.cloudy) {
            makeCloudy();
        }
        adopted = Adopted{MarkupKind::rectangle, MarkupGeometry::Rectangle{spec.rect}};
    } else if (type == kCircle) {
        if (spec.subject.toLower().contains(QLatin1String("count"))) {
            // Replaces the whole style, including the colours read from the annotation, with the
            // standard one for counts.
            style = MarkupStyle::standard(MarkupKind::count);
            adopted = Adopted{MarkupKind::count, MarkupGeometry::Count{spec.rect.center(), countIndex(spec.contents)}};
        } else {
            if (spec.cloudy) {
                makeCloudy();
            }
            adopted = Adopted{MarkupKind::ellipse, MarkupGeometry::Ellipse{spec.rect}};
        }
    } else if (type == kLine) {
        if (spec.lineStart && spec.lineEnd) {
            MarkupKind kind = MarkupKind::line;
            // The intent is tested before the endings, so a dimension line drawn with arrowheads
            // stays a length and does not become an arrow.
            if (intent == kLineDimension) {
                kind = MarkupKind::length;
            } else if (isLineArrowEnding(spec.startEnding) || isLineArrowEnding(spec.endEnding)) {
                kind = MarkupKind::arrow;
            }
            adopted = Adopted{kind, MarkupGeometry::Line{*spec.lineStart, *spec.lineEnd}};
        }
    } else if (type == kPolyLine) {
        if (spec.vertices.size() >= 2) {
            const MarkupKind kind = intent == kPolyLineDimension ? MarkupKind::polylength : MarkupKind::polyline;
            adopted = Adopted{kind, MarkupGeometry::Path{spec.vertices, false}};
        }
    } else if (type == kPolygon) {
        if (spec.vertices.size() >= 3) {
            if (spec.cloudy || intent == kPolygonCloud) {
                makeCloudy();
                std::optional<Vec2> anchor;
                if (!spec.callout.isEmpty()) {
                    anchor = spec.callout.first();
                } else if (spec.subject.toLower().contains(QLatin1String("cumulus"))) {
                    // With no leader to mark the spot, the subject decides, and the centre of the
                    // outline serves as the anchor.
                    anchor = Rect2::enclosing(spec.vertices, 0).center();
                }
                if (anchor) {
                    // The text rectangle is not among the visible fields, so it is placed relative
                    // to the anchor: (100, 200) gives the rectangle (140, 220, 120, 48).
                    const Rect2 textRect{anchor->x + 40, anchor->y + 20, 120, 48};
                    const QString text = spec.contents.isEmpty() ? QStringLiteral("Cumulus") : spec.contents;
                    adopted = Adopted{MarkupKind::cumulus, MarkupGeometry::Cumulus{spec.vertices, textRect, text}};
                } else if (const std::optional<Rect2> r = rectIfRectangular(spec.vertices)) {
                    adopted = Adopted{MarkupKind::cloud, MarkupGeometry::Cloud{*r}};
                } else {
                    adopted = Adopted{MarkupKind::cloud, MarkupGeometry::Path{spec.vertices, true}};
                }
            } else {
                const MarkupKind kind = intent == kPolygonDimension ? MarkupKind::area : MarkupKind::polygon;
                adopted = Adopted{kind, MarkupGeometry::Path{spec.vertices, true}};
            }
        }
    } else if (type == kFreeText) {
        // Two or more leader points are enough even without the intent. With the intent but no
        // points, the tip falls on the centre of the rectangle.
        if (intent == kFreeTextCallout || spec.callout.size() >= 2) {
            const QString text = spec.contents.isEmpty() ? QStringLiteral("Callout") : spec.contents;
            const Vec2 tip = spec.callout.isEmpty() ? spec.rect.center() : spec.callout.first();
            adopted = Adopted{MarkupKind::callout, MarkupGeometry::Text{spec.rect, text, tip}};
        } else {
            const QString text = spec.contents.isEmpty() ? QStringLiteral("Text") : spec.contents;
            adopted = Adopted{MarkupKind::textBox, MarkupGeometry::Text{spec.rect, text, std::nullopt}};
        }
    }
    // Reached by subtypes without a branch and by shapes with too little data, such as a PolyLine
    // with one vertex.
    if (!adopted) {
        return std::nullopt;
    }

    const MarkupKind kind = adopted->kind;
    // Set after the subtype branches because the count branch replaces the style as a whole and
    // would discard earlier values.
    style.lineStart = lineEndingFromPdfName(spec.startEnding);
    style.lineEnd = lineEndingFromPdfName(spec.endEnding);
    const bool textInGeometry = kind == MarkupKind::textBox || kind == MarkupKind::callout ||
                                kind == MarkupKind::cumulus || kind == MarkupKind::count;

    Markup m;
    m.id = id;
    m.kind = kind;
    m.pageIndex = pageIndex;
    m.author = author;
    m.createdAt = createdAt;
    m.modifiedAt = modifiedAt;
    m.subject = spec.subject.isEmpty() ? defaultSubject(kind) : spec.subject;
    // For these kinds the contents already went into the geometry, as text or as the count index,
    // and repeating them here would show them as a comment too.
    m.comments = textInGeometry ? QString() : commentWithoutMeasurement(spec.contents, kind);
    m.status = MarkupStatus::none;
    m.style = style;
    m.geometry = std::move(adopted->geometry);
    m.measurement = std::nullopt;
    m.isLocked = (spec.flags & AnnotationFlags::locked) != 0;
    m.layerName = QString();
    m.rotationDegrees = 0;
    // No page scale is known at this point, so the markup is measured without one.
    return m.remeasured(std::nullopt);
}

} // namespace ostrel::AnnotationSerializer
