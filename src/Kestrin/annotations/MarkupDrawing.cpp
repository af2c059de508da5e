#include "annotations/MarkupDrawing.h"

#include "annotations/FontResolver.h"

#include "geometry/ArrowGeometry.h"
#include "geometry/CloudGeometry.h"
#include "geometry/Geometry.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <limits>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kestrin::MarkupDrawing {

namespace {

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

QPainterPath add(std::span<const Vec2> points, bool closed) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (points.empty()) {
        return path;
    }
    path.moveTo(points.front().x, points.front().y);
    for (size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i].x, points[i].y);
    }
    if (closed) {
        path.closeSubpath();
    }
    return path;
}

QList<Vec2> corners(const Rect2& rect) {
    const auto c = rect.corners();
    return {c.begin(), c.end()};
}

// Qt's anti-aliasing rasteriser fills a stroke's outline in bands of a few dozen pixel rows,
// walking the whole outline again for every band, and splits a band again whenever its cells
// overflow a small fixed pool: long strokes of many segments cost it their length many times
// over. Stroked strip by strip instead, each strip given only the segments that come near its
// rows, every pixel gets the coverage the whole stroke gives it: with round caps and joins a
// stroke is the union of its segments' round-ended capsules, a capsule that stays away from a
// strip adds nothing there, and the outline edges crossing the strip's rows are the ones the
// whole stroke has. Dashes would restart on every piece, and other devices would get the
// pieces, so those strokes are drawn whole.
//
// That coverage depends only on the points, the width, the transform and the image size, so it
// is kept (a markup is redrawn with every repaint of its page) and blended again as the raster
// engine blends a solid colour: the same arithmetic, so the same pixels.
constexpr int stripRows = 32;
constexpr qsizetype coverageBudgetBytes = 48 * 1024 * 1024;

// An image the coverage can be blended into as the raster engine would blend it.
QImage* coverageTarget(const QPainter& painter) {
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || painter.hasClipping() || painter.viewTransformEnabled() ||
        painter.deviceTransform() != painter.worldTransform() ||
        painter.worldTransform().type() > QTransform::TxRotate ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return nullptr;
    }
    auto* image = static_cast<QImage*>(device);
    return image->devicePixelRatio() == 1 && image->format() == QImage::Format_ARGB32_Premultiplied ? image
                                                                                                   : nullptr;
}

QImage* strokeTarget(const QPainter& painter, const QPen& pen) {
    if (pen.style() != Qt::SolidLine || pen.capStyle() != Qt::RoundCap || pen.joinStyle() != Qt::RoundJoin ||
        pen.isCosmetic() || !(pen.widthF() > 0)) {
        return nullptr;
    }
    return coverageTarget(painter);
}

// Pixel coverage of one stroke, run by run along the rows.
struct Coverage {
    struct Run {
        int y;
        int x;
        int length;
        qsizetype offset; // into values
    };
    std::vector<Run> runs;
    std::vector<uchar> values;

    qsizetype bytes() const { return qsizetype(runs.size() * sizeof(Run) + values.size()) + 64; }
};

// Reads the runs of non-zero alpha in columns [left, right) of `rows` rows of a scratch image
// that starts at device row `row`.
void collectRuns(const QImage& scratch, int row, int rows, const std::vector<std::pair<int, int>>& spans,
                 Coverage& coverage) {
    for (int y = 0; y < rows; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (const auto& [left, right] : spans) {
            int x = left;
            while (x < right) {
                // Two pixels at a time through the empty stretches.
                while (x + 1 < right && (line[x] | line[x + 1]) == 0) {
                    x += 2;
                }
                while (x < right && line[x] == 0) {
                    ++x;
                }
                if (x == right) {
                    break;
                }
                const int start = x;
                while (x < right && line[x] != 0) {
                    ++x;
                }
                const qsizetype offset = qsizetype(coverage.values.size());
                coverage.values.resize(std::size_t(offset + (x - start)));
                uchar* values = coverage.values.data() + offset;
                for (int i = start; i < x; ++i) {
                    *values++ = uchar(qAlpha(line[i]));
                }
                coverage.runs.push_back({row + y, start, x - start, offset});
            }
        }
    }
}

// Strokes `whole` in white into scratch strips of the image's rows and keeps what each pixel got.
std::shared_ptr<const Coverage> strokeCoverage(const QTransform& world, const QSize& size,
                                               std::span<const Vec2> points, bool closed, double width,
                                               const QPainterPath& whole) {
    auto coverage = std::make_shared<Coverage>();
    const QPen pen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const std::size_t n = points.size();
    std::vector<double> xs(n);
    std::vector<double> ys(n);
    double top = std::numeric_limits<double>::infinity();
    double bottom = -top;
    bool finite = true;
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = world.map(QPointF(points[i].x, points[i].y));
        xs[i] = p.x();
        ys[i] = p.y();
        finite = finite && std::isfinite(p.x()) && std::isfinite(p.y());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // How far a capsule reaches from its segment, with room for the rasteriser's flattening of
    // the round ends.
    const double reach = width / 2 * std::hypot(world.m12(), world.m22()) + 2;
    const double reachX = width / 2 * std::hypot(world.m11(), world.m21()) + 2;
    if (!finite || n == 0 || !std::isfinite(reach) || !std::isfinite(reachX)) {
        return coverage;
    }
    // Clamped before the conversion: stored points may lie anywhere.
    const int first = int(std::clamp(std::floor(top - reach), 0.0, double(size.height())));
    const int last = int(std::clamp(std::ceil(bottom + reach), 0.0, double(size.height())));
    if (first >= last) {
        return coverage;
    }
    // Short strokes go whole, in one strip of all their rows.
    const int chunk = bottom - top + 2 * reach < 3 * stripRows ? last - first : stripRows;
    thread_local std::vector<uchar> buffer;
    const qsizetype stride = qsizetype(size.width()) * 4;
    if (qsizetype(buffer.size()) < stride * chunk) {
        buffer.resize(std::size_t(stride * chunk));
    }
    const std::size_t segments = n == 1 ? 1 : closed ? n : n - 1;
    auto low = [&](std::size_t i) { return std::min(ys[i], ys[(i + 1) % n]) - reach; };
    auto high = [&](std::size_t i) { return std::max(ys[i], ys[(i + 1) % n]) + reach; };
    std::vector<char> near(segments);
    std::vector<std::pair<int, int>> spans;
    for (int row = first; row < last; row += chunk) {
        const int rows = std::min(chunk, size.height() - row);
        const double from = row - 1;
        const double to = row + rows + 1;
        std::size_t count = 0;
        spans.clear();
        for (std::size_t i = 0; i < segments; ++i) {
            near[i] = high(i) >= from && low(i) <= to;
            if (near[i]) {
                ++count;
                // Only the columns the near capsules reach can take ink.
                const double a = xs[i];
                const double b = xs[(i + 1) % n];
                const int left = int(std::clamp(std::floor(std::min(a, b) - reachX), 0.0, double(size.width())));
                const int right = int(std::clamp(std::ceil(std::max(a, b) + reachX), 0.0, double(size.width())));
                if (left < right) {
                    spans.emplace_back(left, right);
                }
            }
        }
        if (count == 0 || spans.empty()) {
            continue;
        }
        std::sort(spans.begin(), spans.end());
        std::size_t merged = 0;
        for (std::size_t i = 1; i < spans.size(); ++i) {
            if (spans[i].first <= spans[merged].second) {
                spans[merged].second = std::max(spans[merged].second, spans[i].second);
            } else {
                spans[++merged] = spans[i];
            }
        }
        spans.resize(merged + 1);
        QPainterPath piece;
        if (count == segments) {
            piece = whole;
        } else {
            piece.setFillRule(Qt::WindingFill);
            // A ring is cut where it leaves the strip, so the runs never split a join.
            std::size_t start = 0;
            if (closed) {
                while (near[start]) {
                    ++start;
                }
            }
            bool open = false;
            for (std::size_t k = 0; k < segments; ++k) {
                const std::size_t i = (start + k) % segments;
                if (!near[i]) {
                    open = false;
                    continue;
                }
                if (!open) {
                    piece.moveTo(points[i].x, points[i].y);
                    open = true;
                }
                const Vec2& next = points[(i + 1) % n];
                piece.lineTo(next.x, next.y);
            }
        }
        for (int y = 0; y < rows; ++y) {
            for (const auto& [left, right] : spans) {
                std::fill_n(buffer.data() + y * stride + left * 4, (right - left) * 4, uchar(0));
            }
        }
        // The rows themselves, not a clip: the rasteriser bounds its work by the device.
        QImage strip(buffer.data(), size.width(), rows, stride, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter stripPainter(&strip);
            stripPainter.setRenderHint(QPainter::Antialiasing, true);
            stripPainter.setTransform(world * QTransform::fromTranslate(0, -row));
            stripPainter.strokePath(piece, pen);
        }
        collectRuns(strip, row, rows, spans, *coverage);
    }
    coverage->runs.shrink_to_fit();
    coverage->values.shrink_to_fit();
    return coverage;
}

// The raster engine's blend of a solid premultiplied colour at a coverage: x * a / 255 per
// channel, rounded as it rounds, and a full cover of an opaque colour written as it is.
inline uint byteMul(uint x, uint a) {
    uint t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080);
    x &= 0xff00ff00;
    return x | t;
}

void blendCoverage(QImage& image, const Coverage& coverage, QRgb color) {
    for (const Coverage::Run& run : coverage.runs) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(run.y)) + run.x;
        const uchar* values = coverage.values.data() + run.offset;
        for (int i = 0; i < run.length; ++i) {
            const uint a = values[i];
            if ((a & qAlpha(color)) == 255) {
                line[i] = color;
            } else {
                const uint c = a == 255 ? color : byteMul(color, a);
                line[i] = c + byteMul(line[i], qAlpha(~c));
            }
        }
    }
}

// What the engine blends for `color` under the painter's opacity: one fully covered pixel.
QRgb engineColor(const QPainter& painter, const QColor& color) {
    thread_local struct {
        QRgba64 color;
        double opacity = -1;
        QRgb engine = 0;
    } last;
    if (last.color == color.rgba64() && last.opacity == painter.opacity()) {
        return last.engine;
    }
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    QPainter p(&pixel);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setOpacity(painter.opacity());
    QPainterPath square;
    square.addRect(0, 0, 1, 1);
    p.fillPath(square, color);
    p.end();
    last = {color.rgba64(), painter.opacity(), reinterpret_cast<const QRgb*>(pixel.constBits())[0]};
    return last.engine;
}

// Coverage kept by what it was made from, the least recently used dropped past the budget.
class CoverageCache {
public:
    std::shared_ptr<const Coverage> find(const QByteArray& key) {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            return nullptr;
        }
        m_order.splice(m_order.begin(), m_order, it->second.place);
        return it->second.coverage;
    }

    void insert(const QByteArray& key, std::shared_ptr<const Coverage> coverage) {
        const QMutexLocker lock(&m_mutex);
        if (m_entries.count(key) != 0) {
            return;
        }
        const qsizetype bytes = coverage->bytes() + key.size();
        if (bytes > coverageBudgetBytes / 4) {
            return;
        }
        m_order.push_front(key);
        m_entries.emplace(key, Entry{std::move(coverage), bytes, m_order.begin()});
        m_bytes += bytes;
        while (m_bytes > coverageBudgetBytes && !m_order.empty()) {
            const auto oldest = m_entries.find(m_order.back());
            m_bytes -= oldest->second.bytes;
            m_entries.erase(oldest);
            m_order.pop_back();
        }
    }

private:
    struct Entry {
        std::shared_ptr<const Coverage> coverage;
        qsizetype bytes;
        std::list<QByteArray>::iterator place;
    };
    QMutex m_mutex;
    std::list<QByteArray> m_order;
    std::unordered_map<QByteArray, Entry> m_entries;
    qsizetype m_bytes = 0;
};

CoverageCache& coverageCache() {
    static CoverageCache cache;
    return cache;
}

QByteArray coverageKey(const QTransform& world, const QSize& size, std::span<const Vec2> points, bool closed,
                       double width) {
    const double head[] = {world.m11(), world.m12(), world.m21(), world.m22(), world.dx(), world.dy(),
                           double(size.width()), double(size.height()), width, closed ? 1.0 : 0.0};
    QByteArray key;
    key.reserve(qsizetype(sizeof head + points.size_bytes()));
    key.append(reinterpret_cast<const char*>(head), sizeof head);
    key.append(reinterpret_cast<const char*>(points.data()), qsizetype(points.size_bytes()));
    return key;
}

void strokeByCoverage(QPainter& painter, QImage& image, std::span<const Vec2> points, bool closed, double width,
                     const QColor& color, const QPainterPath& whole) {
    const QTransform world = painter.worldTransform();
    const QByteArray key = coverageKey(world, image.size(), points, closed, width);
    std::shared_ptr<const Coverage> coverage = coverageCache().find(key);
    if (!coverage) {
        coverage = strokeCoverage(world, image.size(), points, closed, width, whole);
        coverageCache().insert(key, coverage);
    }
    if (!coverage->runs.empty()) {
        blendCoverage(image, *coverage, engineColor(painter, color));
    }
}

void strokePath(Context& context, std::span<const Vec2> points, bool closed, const QPainterPath& path) {
    const QPen pen = strokePen(context);
    if (QImage* image = strokeTarget(context.painter, pen)) {
        strokeByCoverage(context.painter, *image, points, closed, pen.widthF(), pen.color(), path);
    } else {
        context.painter.strokePath(path, pen);
    }
}

// Fill (with the outline stroked on top when it has a width), or stroke only.
void shape(Context& context, std::span<const Vec2> outline, bool closed) {
    if (outline.size() < 2) {
        return;
    }
    const QPainterPath path = add(outline, closed);
    QPainter& painter = context.painter;
    if (context.style.fill) {
        const QBrush brush(color(*context.style.fill));
        if (context.lineWidth > 0 && strokeTarget(painter, strokePen(context))) {
            painter.fillPath(path, brush);
            strokePath(context, outline, closed, path);
            return;
        }
        painter.setBrush(brush);
        painter.setPen(context.lineWidth > 0 ? strokePen(context) : QPen(Qt::NoPen));
        painter.drawPath(path);
    } else if (context.lineWidth > 0) {
        strokePath(context, outline, closed, path);
    }
}

void strokeOpen(Context& context, std::span<const Vec2> points) {
    if (points.empty()) {
        return;
    }
    strokePath(context, points, false, add(points, false));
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
    context.painter.fillPath(add(wings, true), color(context.style.stroke));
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

Rect2 insetForText(const Rect2& r) {
    return {r.x + 6, r.y + 4, r.width - 12, r.height - 8};
}

std::optional<double> usableFontSize(double size) {
    if (!std::isfinite(size) || size <= 0) {
        return std::nullopt;
    }
    return std::min(size, maxFontSize);
}

QTextOption layoutOption(Qt::Alignment alignment, QTextOption::WrapMode wrap) {
    QTextOption option(alignment);
    option.setWrapMode(wrap);
    // Layout happens at page size and is then scaled with the page.
    option.setUseDesignMetrics(true);
    return option;
}

// One unwrapped line with the width, ascent and descent a typesetter reports.
struct SingleLine {
    QTextLayout layout;
    QTextLine line;
    double width = 0;
    double ascent = 0;
    double descent = 0;

    SingleLine(const QString& text, const FontResolver::SizedFont& font, QPaintDevice* device)
        : layout(text, font.font, device), ascent(font.ascent), descent(font.descent) {
        layout.setTextOption(layoutOption(Qt::AlignLeft, QTextOption::NoWrap));
        layout.beginLayout();
        line = layout.createLine();
        if (line.isValid()) {
            line.setPosition({0, 0});
        }
        layout.endLayout();
        if (line.isValid()) {
            width = line.horizontalAdvance();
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

// Wraps into r from its top edge; lines that do not fit whole are cut, nothing shrinks.
void drawWrappedText(const QString& text, const Rect2& r, const MarkupStyle& style, QPainter& painter) {
    if (text.isEmpty() || !(r.width > 2) || !(r.height > 2) || !std::isfinite(r.x) || !std::isfinite(r.y) ||
        !std::isfinite(r.width) || !std::isfinite(r.height)) {
        return;
    }
    const std::optional<double> size = usableFontSize(style.fontSize);
    if (!size) {
        return;
    }
    const FontResolver::SizedFont font = FontResolver::font(style.fontName, *size, *painter.device(), false);
    QTextLayout layout(withLineSeparators(text), font.font, painter.device());
    layout.setTextOption(layoutOption(alignment(style.textAlignment), QTextOption::WrapAtWordBoundaryOrAnywhere));
    // Lines are spaced by the face's own header metrics, the first baseline one
    // ascent below the top; a line shows only when its descent still fits.
    const double pitch = font.ascent + font.descent + font.lineGap;
    QList<QTextLine> shown;
    double top = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // Qt keeps widths in 26.6 fixed point; no page is anywhere near this wide.
        line.setLineWidth(std::min(r.width, 1e6));
        if (top + font.ascent + font.descent > r.height + 1e-9) {
            break;
        }
        line.setPosition({0, top + font.ascent - line.ascent()});
        top += pitch;
        shown.append(line);
    }
    layout.endLayout();

    painter.save();
    painter.translate(r.minX(), r.maxY());
    painter.scale(1, -1);
    painter.setPen(color(style.fontColor));
    for (const QTextLine& line : shown) {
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
    painter.fillRect(box, QColor::fromRgbF(1, 1, 1, 0.92f));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(makePen(context, QColor::fromRgbF(0, 0, 0, 0.25f), 0.5));
    painter.drawRect(box);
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
    painter.setBrush(color(style.fill.value_or(RGBA::red)));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(marker);
    const double width = std::isfinite(style.lineWidth) ? std::max(1.0, style.lineWidth) : 1.0;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(makePen(context, color(style.stroke), width));
    painter.drawEllipse(marker);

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
            painter.fillRect(QRectF(r.x, r.y, r.width, r.height).normalized(), fill);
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
        drawWrappedText(text->text, insetForText(text->rect), style, painter);
    } else if (const auto* ellipse = markup.geometry.as<MarkupGeometry::Ellipse>()) {
        if (cloudy) {
            shape(context, scallop(ostrel::CloudGeometry::ellipsePolygon(ellipse->rect, 48)), true);
        } else {
            const QRectF r(ellipse->rect.x, ellipse->rect.y, ellipse->rect.width, ellipse->rect.height);
            painter.setPen(strokePen(context));
            painter.setBrush(style.fill ? QBrush(color(*style.fill)) : QBrush(Qt::NoBrush));
            painter.drawEllipse(r);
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
        drawWrappedText(cumulus->text, insetForText(cumulus->textRect), style, painter);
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

void draw(const Markup& markup, const std::optional<ostrel::PageScale>& scale, QPainter& painter) {
    (void)scale;
    if (!painter.isActive()) {
        return;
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
    drawGeometry(markup, context);
    painter.restore();
}

} // namespace kestrin::MarkupDrawing
