#include "annotations/MarkupDrawing.h"

#include "annotations/EdgeCoverage.h"
#include "annotations/FontResolver.h"

#include "geometry/ArrowGeometry.h"
#include "geometry/CloudGeometry.h"
#include "geometry/Geometry.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QMutex>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kestrin::MarkupDrawing {

namespace {

using EdgeCoverage::drawEllipse;
using EdgeCoverage::fillByCoverage;
using EdgeCoverage::fillRect;
using EdgeCoverage::strokeByCoverage;
using EdgeCoverage::strokeRect;
using EdgeCoverage::strokeTarget;
using EdgeCoverage::windingPath;
using ostrel::ArrowGeometry::head;
using ostrel::Markup;
using ostrel::MarkupGeometry;
using ostrel::MarkupStyle;
using ostrel::Rect2;
using ostrel::RGBA;
using ostrel::Vec2;

constexpr double arrowAngleDegrees = 26.0;
// Far beyond any page; keeps absurd stored sizes from reaching the font engine.
constexpr double maxFontSize = 10000.0;
constexpr double defaultTextSize = 14.0;

double channel(double value) {
    return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
}

QColor color(const RGBA& c) {
    return QColor::fromRgbF(float(channel(c.r)), float(channel(c.g)), float(channel(c.b)), float(channel(c.a)));
}

// What every stroke of one markup shares.
struct Context {
    QPainter& painter;
    const MarkupStyle& style;
    double lineWidth = 0;      // 0 draws device hairlines
    QList<qreal> dash;         // on/off lengths in page points; empty for solid
    double pixelsPerPoint = 1; // for the dashes of hairlines, which count in device pixels
};

// QPen counts dashes in pen widths (device pixels for hairlines), the markup in page points.
QPen makePen(const Context& context, const QColor& c, double width) {
    QPen pen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (!context.dash.isEmpty()) {
        QList<qreal> pattern;
        pattern.reserve(context.dash.size());
        for (qreal length : context.dash) {
            pattern.append(width > 0 ? length / width : length * context.pixelsPerPoint);
        }
        pen.setDashPattern(pattern);
        pen.setDashOffset(0);
    }
    return pen;
}

QPen strokePen(const Context& context) {
    return makePen(context, color(context.style.stroke), context.lineWidth);
}

// The dash of every stroke of the markup; w counts as at least 1.
QList<qreal> dashLengths(const MarkupStyle& style) {
    const double width = std::isfinite(style.lineWidth) ? style.lineWidth : 0.0;
    const double w = std::max(1.0, width);
    switch (style.pattern) {
    case ostrel::MarkupStrokePattern::dashed:
        return {3 * w, 2 * w};
    case ostrel::MarkupStrokePattern::dotted:
        return {w, 1.6 * w};
    case ostrel::MarkupStrokePattern::solid:
    case ostrel::MarkupStrokePattern::cloud:
        break;
    }
    return {};
}

QList<Vec2> corners(const Rect2& rect) {
    const auto c = rect.corners();
    return {c.begin(), c.end()};
}

// The path Qt would stroke is made only when Qt strokes it.
// `fitted`: the points were already fitted to the image for this pen.
void strokePath(Context& context, std::span<const Vec2> points, bool closed, bool fitted = false) {
    const QPen pen = strokePen(context);
    std::vector<Vec2> kept;
    switch (fitted ? EdgeCoverage::ImageFit::whole : EdgeCoverage::fitToImage(context.painter, points, pen, kept)) {
    case EdgeCoverage::ImageFit::none:
        return;
    case EdgeCoverage::ImageFit::trimmed:
        points = kept;
        break;
    case EdgeCoverage::ImageFit::whole:
        break;
    }
    if (EdgeCoverage::strokeCoversImage(context.painter, points, pen)) {
        EdgeCoverage::coverImage(context.painter, pen.brush());
        return;
    }
    if (QImage* image = strokeTarget(context.painter, pen)) {
        strokeByCoverage(context.painter, *image, points, closed, pen);
    } else {
        EdgeCoverage::strokeWindingPath(context.painter, points, closed, pen);
    }
}


// Fill (with the outline stroked on top when it has a width), or stroke only.
void shape(Context& context, std::span<const Vec2> outline, bool closed) {
    if (outline.size() < 2) {
        return;
    }
    QPainter& painter = context.painter;
    std::vector<Vec2> kept;
    switch (EdgeCoverage::fitToImage(painter, outline,
                                     context.lineWidth > 0 ? std::optional(strokePen(context)) : std::nullopt, kept)) {
    case EdgeCoverage::ImageFit::none:
        return;
    case EdgeCoverage::ImageFit::trimmed:
        outline = kept;
        break;
    case EdgeCoverage::ImageFit::whole:
        break;
    }
    if (context.style.fill) {
        const QBrush brush(color(*context.style.fill));
        if ((context.lineWidth <= 0 || strokeTarget(painter, strokePen(context))) &&
            fillByCoverage(painter, outline, brush.color())) {
            if (context.lineWidth > 0) {
                strokePath(context, outline, closed, true);
            }
            return;
        }
        const QPainterPath path = windingPath(outline, closed);
        if (context.lineWidth > 0 && (strokeTarget(painter, strokePen(context)) ||
                                      EdgeCoverage::strokeCoversImage(painter, outline, strokePen(context)))) {
            painter.fillPath(path, brush);
            strokePath(context, outline, closed, true);
            return;
        }
        painter.setBrush(brush);
        painter.setPen(context.lineWidth > 0 ? strokePen(context) : QPen(Qt::NoPen));
        painter.drawPath(path);
    } else if (context.lineWidth > 0) {
        strokePath(context, outline, closed, true);
    }
}

void strokeOpen(Context& context, std::span<const Vec2> points) {
    if (points.empty()) {
        return;
    }
    strokePath(context, points, false);
}

double arrowLength(const MarkupStyle& style) {
    // A width that is not a finite number would put the wings nowhere.
    if (!std::isfinite(style.lineWidth)) {
        return 12.0;
    }
    return std::max(5 * style.lineWidth, 12.0);
}

// Arrowheads are filled, never stroked, so the dash does not touch them.
void arrowhead(Context& context, const Vec2& from, const Vec2& to) {
    const auto wings = head(from, to, arrowLength(context.style), arrowAngleDegrees);
    if (!fillByCoverage(context.painter, wings, color(context.style.stroke))) {
        context.painter.fillPath(windingPath(wings, true), color(context.style.stroke));
    }
}

// Where the ray from the rectangle's centre towards p leaves the rectangle.
Vec2 attachment(const Rect2& r, const Vec2& p) {
    const Vec2 c = r.center();
    const Vec2 d = p - c;
    if (std::abs(d.x) < 1e-6 && std::abs(d.y) < 1e-6) {
        return {r.maxX(), r.midY()};
    }
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const double tx = std::abs(d.x) < 1e-6 ? infinity : (r.width / 2) / std::abs(d.x);
    const double ty = std::abs(d.y) < 1e-6 ? infinity : (r.height / 2) / std::abs(d.y);
    return c + d * std::min(tx, ty);
}

// Where a box's text goes: inset by 6 left and right and 4 top and bottom. An axis too short
// for its inset keeps the box's own extent, so a small box still shows what it can.
struct TextArea {
    Rect2 rect;
    bool narrow = false; // the box's own width
};

TextArea textArea(const Rect2& box) {
    TextArea area{{box.x + 6, box.y + 4, box.width - 12, box.height - 8}};
    if (!(area.rect.width > 2)) {
        area.rect.x = box.x;
        area.rect.width = box.width;
        area.narrow = true;
    }
    if (!(area.rect.height > 2)) {
        area.rect.y = box.y;
        area.rect.height = box.height;
    }
    return area;
}

std::optional<double> usableFontSize(double size) {
    if (!std::isfinite(size) || size <= 0) {
        return std::nullopt;
    }
    return std::min(size, maxFontSize);
}

// Text is never left out for its size: one that is no size (PDF's "fit the box" 0 among them)
// draws at the usual text size.
double textFontSize(double size) {
    return usableFontSize(size).value_or(defaultTextSize);
}

QTextOption layoutOption(Qt::Alignment alignment, QTextOption::WrapMode wrap) {
    QTextOption option(alignment);
    option.setWrapMode(wrap);
    // Layout happens at page size and is then scaled with the page.
    option.setUseDesignMetrics(true);
    return option;
}

// Text laid out at page size in one font and box, with the lines to draw placed. The layout does
// not depend on the scale it is drawn at, so one serves every zoom, every repaint and every
// markup showing the same words in the same font and box.
struct LaidOutText {
    QTextLayout layout;
    QList<QTextLine> lines;
    double width = 0;    // of the first line
    bool spills = false; // a line reaches past the text area: drawn clipped to the box

    LaidOutText(const QString& text, const QFont& font, const QPaintDevice* device) : layout(text, font, device) {}
};

// What a layout is made from besides its text and font: the device's resolution, the font's line
// metrics, the box and the way it is laid out.
struct LayoutKey {
    QString text;
    QFont font;
    std::array<double, 8> numbers;

    bool operator==(const LayoutKey&) const = default;
};

struct LayoutKeyHash {
    std::size_t operator()(const LayoutKey& key) const {
        std::size_t seed = qHashMulti(0, key.text, key.font);
        for (const double number : key.numbers) {
            seed = qHash(number, seed);
        }
        return seed;
    }
};

struct LayoutCache {
    std::unordered_map<LayoutKey, std::shared_ptr<const LaidOutText>, LayoutKeyHash> layouts;
    // Of the kept texts: a layout's size follows its text's length.
    qsizetype characters = 0;
};

// Each thread keeps its own layouts: a layout shapes lazily and holds its thread's font engines.
// They are dropped before Qt lets go of that thread's fonts: a worker's as it finishes, the main
// thread's as the application ends, and a thread Qt did not start as its thread-local objects
// go, which is before Qt lets go of what it adopted. Such a thread is never connected to: Qt
// would then never free what it adopted. A plain pointer beside its dropper, as the dropper of
// a thread Qt started goes after Qt's finish has dropped the layouts.
thread_local LayoutCache* threadLayouts = nullptr;

void dropThisThreadsLayouts() {
    delete threadLayouts;
    threadLayouts = nullptr;
}

struct LayoutDropper {
    ~LayoutDropper() { dropThisThreadsLayouts(); }
};

LayoutCache& layoutCache() {
    if (!threadLayouts) {
        threadLayouts = new LayoutCache;
        QThread* thread = QThread::currentThread();
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && thread == app->thread()) {
            qAddPostRoutine(dropThisThreadsLayouts);
        } else {
            // A thread Qt started has had an event dispatcher from its start; one it adopted has none.
            if (thread && thread->eventDispatcher()) {
                QObject::connect(thread, &QThread::finished, thread, dropThisThreadsLayouts, Qt::DirectConnection);
            }
            thread_local LayoutDropper dropper;
            (void)dropper;
        }
    }
    return *threadLayouts;
}

// The kept layout for `key`, made by `make` when there is none.
template <typename Make>
std::shared_ptr<const LaidOutText> keptLayout(LayoutKey key, const Make& make) {
    // Far more than a sheet's distinct texts; past either the thread starts over.
    constexpr std::size_t mostLayouts = 4096;
    constexpr qsizetype mostCharacters = 256 * 1024;
    LayoutCache& cache = layoutCache();
    if (const auto it = cache.layouts.find(key); it != cache.layouts.end()) {
        return it->second;
    }
    std::shared_ptr<const LaidOutText> laidOut = make();
    const qsizetype characters = key.text.size();
    if (cache.layouts.size() >= mostLayouts || cache.characters + characters > mostCharacters) {
        cache.layouts.clear();
        cache.characters = 0;
    }
    cache.characters += characters;
    cache.layouts.emplace(std::move(key), laidOut);
    return laidOut;
}

double resolution(const QPaintDevice* device) {
    return device ? device->logicalDpiX() * 65536.0 + device->logicalDpiY() : 0;
}

// One unwrapped line with the width, ascent and descent a typesetter reports.
struct SingleLine {
    std::shared_ptr<const LaidOutText> laidOut;
    QTextLine line;
    double width = 0;
    double ascent = 0;
    double descent = 0;

    SingleLine(const QString& text, const FontResolver::SizedFont& font, QPaintDevice* device)
        : ascent(font.ascent), descent(font.descent) {
        laidOut = keptLayout({text, font.font, {resolution(device), font.ascent, font.descent, font.lineGap, 0, 0, 0, 0}}, [&] {
            auto made = std::make_shared<LaidOutText>(text, font.font, device);
            made->layout.setTextOption(layoutOption(Qt::AlignLeft, QTextOption::NoWrap));
            made->layout.beginLayout();
            QTextLine first = made->layout.createLine();
            if (first.isValid()) {
                first.setPosition({0, 0});
                made->lines.append(first);
            }
            made->layout.endLayout();
            if (first.isValid()) {
                made->width = first.horizontalAdvance();
            }
            return made;
        });
        if (!laidOut->lines.isEmpty()) {
            line = laidOut->lines.front();
            width = laidOut->width;
        }
    }
};

// Page space is y up: flip about the baseline so glyphs stand upright.
void drawLineAtBaseline(QPainter& painter, const SingleLine& single, const QColor& c, const Vec2& baseline) {
    if (!single.line.isValid()) {
        return;
    }
    painter.save();
    painter.translate(baseline.x, baseline.y);
    painter.scale(1, -1);
    painter.setPen(c);
    single.line.draw(&painter, {0, -single.line.ascent()});
    painter.restore();
}

QString withLineSeparators(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return text;
}

Qt::Alignment alignment(ostrel::MarkupTextAlignment value) {
    switch (value) {
    case ostrel::MarkupTextAlignment::center:
        return Qt::AlignHCenter;
    case ostrel::MarkupTextAlignment::right:
        return Qt::AlignRight;
    case ostrel::MarkupTextAlignment::left:
        break;
    }
    return Qt::AlignLeft;
}

// Wraps into the box's text area from its top edge; lines that do not fit whole are left out,
// nothing shrinks. The first line always shows: when even it does not fit, it is drawn clipped
// to the box, from the area's top when the box holds it whole and otherwise centred on the box,
// so a box lower than its text shows the middle of its first line rather than nothing.
void drawWrappedText(const QString& text, const Rect2& box, const MarkupStyle& style, QPainter& painter) {
    if (text.isEmpty() || !(box.width > 0) || !(box.height > 0) || !std::isfinite(box.x) || !std::isfinite(box.y) ||
        !std::isfinite(box.width) || !std::isfinite(box.height)) {
        return;
    }
    const TextArea area = textArea(box);
    const Rect2& r = area.rect;
    const FontResolver::SizedFont font =
        FontResolver::font(style.fontName, textFontSize(style.fontSize), *painter.device(), false);
    // A box too narrow for its inset holds a glyph a line, wider than the box: centred on it.
    const Qt::Alignment align = area.narrow ? Qt::AlignHCenter : alignment(style.textAlignment);
    const auto laidOut = keptLayout(
        {text,
         font.font,
         {resolution(painter.device()), font.ascent, font.descent, font.lineGap, box.width, box.height, double(align),
          1}},
        [&] {
            auto made = std::make_shared<LaidOutText>(withLineSeparators(text), font.font, painter.device());
            QTextLayout& layout = made->layout;
            layout.setTextOption(layoutOption(align, QTextOption::WrapAtWordBoundaryOrAnywhere));
            // Lines are spaced by the face's own header metrics, the first baseline one
            // ascent below the top; a line shows only when its descent still fits.
            const double height = font.ascent + font.descent;
            const double pitch = height + font.lineGap;
            double top = 0;
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid()) {
                    break;
                }
                // Qt keeps widths in 26.6 fixed point; no page is anywhere near this wide.
                line.setLineWidth(std::min(r.width, 1e6));
                if (top + height > r.height + 1e-9) {
                    if (made->lines.isEmpty()) {
                        // Measured from the area's top, as the lines are.
                        const double boxTop = r.maxY() - box.maxY();
                        const double boxBottom = r.maxY() - box.minY();
                        const double first = height <= boxBottom ? 0 : boxTop + (box.height - height) / 2;
                        line.setPosition({0, first + font.ascent - line.ascent()});
                        made->lines.append(line);
                        made->spills = true;
                    }
                    break;
                }
                line.setPosition({0, top + font.ascent - line.ascent()});
                top += pitch;
                made->spills = made->spills || line.naturalTextWidth() > r.width;
                made->lines.append(line);
            }
            layout.endLayout();
            return made;
        });

    painter.save();
    if (laidOut->spills) {
        painter.setClipRect(QRectF(box.x, box.y, box.width, box.height), Qt::IntersectClip);
    }
    painter.translate(r.minX(), r.maxY());
    painter.scale(1, -1);
    painter.setPen(color(style.fontColor));
    for (const QTextLine& line : laidOut->lines) {
        line.draw(&painter, {0, 0});
    }
    painter.restore();
}

// Measurement caption: the baseline 8 points right of and above q on a white tag.
void drawCaption(const QString& text, const Vec2& q, const Context& context) {
    QPainter& painter = context.painter;
    const FontResolver::SizedFont font = FontResolver::font(QStringLiteral("Helvetica"), 11, *painter.device(), false);
    const SingleLine single(text, font, painter.device());
    const double w = single.width;
    const double a = single.ascent;
    const double d = single.descent;
    const Vec2 baseline{q.x + 8, q.y + 8};

    painter.save();
    const QRectF box(q.x + 4, q.y + 8 - d - 2, w + 8, a + d + 4);
    fillRect(painter, box, QColor::fromRgbF(1, 1, 1, 0.92f));
    strokeRect(painter, box, makePen(context, QColor::fromRgbF(0, 0, 0, 0.25f), 0.5));
    drawLineAtBaseline(painter, single, Qt::black, baseline);
    painter.restore();
}

void drawCaptionIfMeasured(const Markup& markup, const Vec2& q, const Context& context) {
    if (markup.measurement) {
        drawCaption(markup.measurement->display, q, context);
    }
}

void drawCount(const MarkupGeometry::Count& count, Context& context) {
    QPainter& painter = context.painter;
    const MarkupStyle& style = context.style;
    const QRectF marker(count.at.x - 11, count.at.y - 11, 22, 22);
    const double width = std::isfinite(style.lineWidth) ? std::max(1.0, style.lineWidth) : 1.0;
    drawEllipse(painter, marker, color(style.fill.value_or(RGBA::red)), makePen(context, color(style.stroke), width));

    const std::optional<double> size = usableFontSize(style.fontSize);
    if (!size) {
        return;
    }
    const FontResolver::SizedFont font = FontResolver::font(style.fontName, *size, *painter.device(), true);
    const SingleLine single(QString::number(count.index), font, painter.device());
    const Vec2 baseline{marker.center().x() - single.width / 2,
                        marker.center().y() - (single.ascent - single.descent) / 2};
    drawLineAtBaseline(painter, single, color(style.fontColor), baseline);
}

void drawGeometry(const Markup& markup, Context& context) {
    const MarkupStyle& style = context.style;
    QPainter& painter = context.painter;
    const double chord = ostrel::CloudGeometry::chord(style.cloudIntensity);
    const bool cloudy = markup.isCloudy();
    auto scallop = [&](std::span<const Vec2> points) {
        return ostrel::CloudGeometry::scalloped(points, chord, style.cloudInverted, 7);
    };

    if (const auto* stroke = markup.geometry.as<MarkupGeometry::Stroke>()) {
        strokeOpen(context, stroke->points);
    } else if (const auto* quads = markup.geometry.as<MarkupGeometry::Quads>()) {
        const QColor fill = color(style.fill.value_or(RGBA::yellow));
        for (const Rect2& r : quads->rects) {
            fillRect(painter, QRectF(r.x, r.y, r.width, r.height).normalized(), fill);
        }
    } else if (const auto* text = markup.geometry.as<MarkupGeometry::Text>()) {
        if (text->calloutTip) {
            const Vec2 tip = *text->calloutTip;
            const Vec2 a = attachment(text->rect, tip);
            const Vec2 leader[] = {tip, {tip.x, a.y}, a};
            strokeOpen(context, leader);
            arrowhead(context, a, tip);
        }
        shape(context, corners(text->rect), true);
        drawWrappedText(text->text, text->rect, style, painter);
    } else if (const auto* ellipse = markup.geometry.as<MarkupGeometry::Ellipse>()) {
        if (cloudy) {
            shape(context, scallop(ostrel::CloudGeometry::ellipsePolygon(ellipse->rect, 48)), true);
        } else {
            const QRectF r(ellipse->rect.x, ellipse->rect.y, ellipse->rect.width, ellipse->rect.height);
            drawEllipse(painter, r, style.fill ? std::optional<QColor>(color(*style.fill)) : std::nullopt,
                        strokePen(context));
        }
    } else if (const auto* rectangle = markup.geometry.as<MarkupGeometry::Rectangle>()) {
        const QList<Vec2> outline = corners(rectangle->rect);
        shape(context, cloudy ? scallop(outline) : outline, true);
    } else if (const auto* cloud = markup.geometry.as<MarkupGeometry::Cloud>()) {
        shape(context, ostrel::CloudGeometry::outline(cloud->rect, style.cloudIntensity, style.cloudInverted), true);
    } else if (const auto* cumulus = markup.geometry.as<MarkupGeometry::Cumulus>()) {
        shape(context, scallop(cumulus->points), true);
        const Vec2 n = ostrel::CloudGeometry::nearestPoint(cumulus->points, cumulus->textRect.center());
        const Vec2 a = attachment(cumulus->textRect, n);
        const Vec2 leader[] = {n, {n.x, a.y}, a};
        strokeOpen(context, leader);
        shape(context, corners(cumulus->textRect), true);
        drawWrappedText(cumulus->text, cumulus->textRect, style, painter);
    } else if (const auto* line = markup.geometry.as<MarkupGeometry::Line>()) {
        const Vec2 points[] = {line->start, line->end};
        strokeOpen(context, points);
        if (markup.kind == ostrel::MarkupKind::arrow || style.lineEnd != ostrel::MarkupLineEnding::none) {
            arrowhead(context, line->start, line->end);
        }
        if (style.lineStart != ostrel::MarkupLineEnding::none) {
            arrowhead(context, line->end, line->start);
        }
        drawCaptionIfMeasured(markup, (line->start + line->end) * 0.5, context);
    } else if (const auto* path = markup.geometry.as<MarkupGeometry::Path>()) {
        // An open cloudy path is closed but left without scallops.
        const bool scalloped = cloudy && path->closed && path->points.size() >= 3;
        shape(context, scalloped ? scallop(path->points) : path->points, path->closed || cloudy);
        drawCaptionIfMeasured(markup, ostrel::Geometry::centroid(path->points), context);
    } else if (const auto* count = markup.geometry.as<MarkupGeometry::Count>()) {
        drawCount(*count, context);
    }
}

double appliedLineWidth(double lineWidth) {
    // A width that is not a finite number strokes nothing rather than everything.
    if (!std::isfinite(lineWidth) || lineWidth <= 0) {
        return 0;
    }
    return std::max(lineWidth, 0.25);
}

} // namespace

Rect2 grownToFitText(const Rect2& box, const QString& text, const MarkupStyle& style) {
    const std::optional<double> size = usableFontSize(style.fontSize);
    if (!size || text.isEmpty()) {
        return box;
    }
    // Text is laid out at page size whatever the device, so any image measures it.
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    const FontResolver::SizedFont font = FontResolver::font(style.fontName, *size, device, false);
    const QStringList lines = withLineSeparators(text).split(QChar::LineSeparator);
    double widest = 0;
    for (const QString& line : lines) {
        widest = std::max(widest, SingleLine(line, font, &device).width);
    }
    // As drawWrappedText fits lines: each a pitch below the last, the last with its descent.
    const double pitch = font.ascent + font.descent + font.lineGap;
    const double tallest = double(lines.size() - 1) * pitch + font.ascent + font.descent;
    // With the text area's inset around it (see textArea).
    const Rect2 area = textArea(Rect2{0, 0, 100, 100}).rect;
    const double width = std::ceil(widest + (100 - area.width));
    const double height = std::ceil(tallest + (100 - area.height));
    return {box.x, box.y, std::max(box.width, width), std::max(box.height, height)};
}

namespace {

// Draws the markup with the painter's state saved around it; false when cancelled part way.
bool drawSaved(const Markup& markup, QPainter& painter) {
    if (!painter.isActive()) {
        return true;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const double opacity = markup.style.opacity;
    painter.setOpacity(std::isnan(opacity) ? 0.05 : std::clamp(opacity, 0.0, 1.0));

    const double degrees = markup.rotationDegrees;
    if (std::isfinite(degrees) && std::abs(degrees) > 0.01) {
        const Vec2 c = markup.bounds().center();
        painter.translate(c.x, c.y);
        painter.rotate(degrees);
        painter.translate(-c.x, -c.y);
    }

    const QTransform device = painter.combinedTransform();
    Context context{painter, markup.style, appliedLineWidth(markup.style.lineWidth), dashLengths(markup.style),
                    std::sqrt(std::abs(device.determinant()))};
    bool whole = true;
    try {
        drawGeometry(markup, context);
    } catch (const EdgeCoverage::Cancelled&) {
        whole = false;
    }
    painter.restore();
    return whole;
}

} // namespace

void draw(const Markup& markup, const std::optional<ostrel::PageScale>& scale, QPainter& painter) {
    (void)scale;
    drawSaved(markup, painter);
}

bool draw(const Markup& markup, const std::optional<ostrel::PageScale>& scale, QPainter& painter,
          const std::atomic<bool>& cancelled) {
    (void)scale;
    const EdgeCoverage::CancelScope scope(&cancelled);
    return drawSaved(markup, painter);
}

} // namespace kestrin::MarkupDrawing
