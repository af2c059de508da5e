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
#include <array>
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
// walking the whole outline again for every band and splitting a band whenever its cells
// overflow a small pool: a pen or cloud of many segments costs it hundreds of instructions per
// inked pixel. Solid round-capped, round-joined strokes at least two pixels wide are measured
// here instead, piece by piece of the outline Qt would fill (see Piece), strip by strip of
// rows; each pixel gets the area the pieces cover of it, so the picture is Qt's to within a few
// levels at the edges. Thinner, dashed and cosmetic strokes, clipped painters and other devices
// go to Qt.
//
// That coverage depends only on the points, the width, the transform and the image size, so it
// is kept (a markup is redrawn with every repaint of its page) and blended as the raster engine
// blends a solid colour.
constexpr int stripRows = 64;
constexpr qsizetype coverageBudgetBytes = 48 * 1024 * 1024;
// Beyond this many device pixels off the image Qt's own clipping is the safer path.
constexpr double farOff = 1e6;
// Half a pixel's diagonal, and a little: no point of a pixel lies further from its centre.
constexpr double pixelReach = 0.7072;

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

// Round pens keep round under the transform only when it scales x and y alike.
bool keepsCircles(const QTransform& t) {
    const double xx = t.m11() * t.m11() + t.m12() * t.m12();
    const double yy = t.m21() * t.m21() + t.m22() * t.m22();
    const double xy = t.m11() * t.m21() + t.m12() * t.m22();
    return xx > 0 && std::abs(xx - yy) <= 1e-9 * xx && std::abs(xy) <= 1e-9 * xx;
}

QImage* strokeTarget(const QPainter& painter, const QPen& pen) {
    if (pen.style() != Qt::SolidLine || pen.capStyle() != Qt::RoundCap || pen.joinStyle() != Qt::RoundJoin ||
        pen.isCosmetic() || !(pen.widthF() > 0) || !keepsCircles(painter.worldTransform())) {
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

// The share of a unit pixel on the inner side of a straight edge `s` pixels beyond its centre,
// the edge's normal having components a >= b >= 0 (a² + b² = 1): the pixel's box seen along the
// normal spreads over a trapezoid.
inline double edgeCoverage(double s, double a, double b) {
    const double outer = (a + b) / 2;
    if (s <= -outer) {
        return 0;
    }
    if (s >= outer) {
        return 1;
    }
    const double inner = (a - b) / 2;
    if (s < -inner) {
        const double u = s + outer;
        return u * u / (2 * a * b);
    }
    if (s > inner) {
        const double u = outer - s;
        return 1 - u * u / (2 * a * b);
    }
    return 0.5 + s / a;
}

// A half-plane { p : n·p <= c } in device pixels.
struct HalfPlane {
    double nx;
    double ny;
    double c;
};

// An edge that cuts a pixel: its outward normal and how far inside the pixel's centre lies.
struct Cut {
    double nx;
    double ny;
    double s;
};

// The area of a unit pixel inside all the edges that cut it: a single edge by the pixel's
// spread along its normal, several by clipping the square with each in turn.
double clippedArea(const Cut* cutting, int cuts) {
    if (cuts == 1) {
        const double a = std::abs(cutting[0].nx);
        const double b = std::abs(cutting[0].ny);
        return a >= b ? edgeCoverage(cutting[0].s, a, b) : edgeCoverage(cutting[0].s, b, a);
    }
    std::array<double, 24> polygon{-0.5, -0.5, 0.5, -0.5, 0.5, 0.5, -0.5, 0.5};
    std::array<double, 24> cut;
    std::size_t corners = 4;
    for (int k = 0; k < cuts; ++k) {
        const Cut& h = cutting[k];
        std::size_t kept = 0;
        for (std::size_t i = 0; i < corners && kept + 2 <= 12; ++i) {
            const std::size_t j = (i + 1) % corners;
            const double px0 = polygon[2 * i];
            const double py0 = polygon[2 * i + 1];
            const double dp = px0 * h.nx + py0 * h.ny - h.s;
            const double dq = polygon[2 * j] * h.nx + polygon[2 * j + 1] * h.ny - h.s;
            if (dp <= 0) {
                cut[2 * kept] = px0;
                cut[2 * kept + 1] = py0;
                ++kept;
            }
            if ((dp < 0) != (dq < 0) && dp != dq) {
                const double f = dp / (dp - dq);
                cut[2 * kept] = px0 + (polygon[2 * j] - px0) * f;
                cut[2 * kept + 1] = py0 + (polygon[2 * j + 1] - py0) * f;
                ++kept;
            }
        }
        std::copy_n(cut.begin(), 2 * kept, polygon.begin());
        corners = kept;
    }
    double twice = 0;
    for (std::size_t i = 0; i < corners; ++i) {
        const std::size_t j = (i + 1) % corners;
        twice += polygon[2 * i] * polygon[2 * j + 1] - polygon[2 * j] * polygon[2 * i + 1];
    }
    return std::abs(twice) / 2;
}

// One piece of a stroke's outline as Qt builds it: a segment's rectangle, or the part of the
// pen's disc a round join or cap adds. Qt fills the outline by its winding, so a pixel's
// coverage is the sum of what the pieces cover of it, up to all of it: where the rectangles of
// a bend, or of a stroke crossing itself, overlap, their areas add.
struct Piece {
    std::array<HalfPlane, 4> planes;
    std::array<double, 4> halves{}; // how far each edge may lie from a pixel's centre and cut it
    int count = 0;
    bool round = false; // also inside the disc of radius r about (x, y)
    double x = 0;
    double y = 0;
    // The device rows of the segment or point it lies along.
    double top = 0;
    double bottom = 0;
};

struct Strip {
    std::vector<float> sums;
    std::vector<std::vector<std::pair<int, int>>> spans; // per row, the columns pieces reached
};

// Adds what the piece covers to `rows` rows of the strip from device row `row`.
void addPiece(const Piece& g, double r, int row, int rows, int width, Strip& strip) {
    // A pixel whose centre is this far off takes no ink.
    const double reach = r + pixelReach;
    const double low = g.top - reach;
    const double high = g.bottom + reach;
    const int from = std::max(row, int(std::floor(low - 0.5)));
    const int to = std::min(row + rows - 1, int(std::ceil(high - 0.5)));
    for (int y = from; y <= to; ++y) {
        const double cy = y + 0.5;
        // A rectangle's sides bound it; a disc bounds the round pieces.
        double left = -std::numeric_limits<double>::infinity();
        double right = -left;
        if (g.round) {
            const double h = reach * reach - (cy - g.y) * (cy - g.y);
            if (h < 0) {
                continue;
            }
            left = g.x - std::sqrt(h);
            right = g.x + std::sqrt(h);
        }
        // The pixels wholly outside a side of the piece take nothing from it. Those within a
        // pixel's reach of the centre line lie wholly inside the stroke, whatever the pieces
        // that share them: the centres within the rectangle's sides by that much, or within
        // the smaller disc.
        double inLeft = -std::numeric_limits<double>::infinity();
        double inRight = -inLeft;
        bool inside = true;
        bool reached = true;
        for (int i = 0; i < g.count; ++i) {
            const HalfPlane& h = g.planes[std::size_t(i)];
            const double half = g.halves[std::size_t(i)];
            const double margin = g.round ? -std::numeric_limits<double>::infinity() : i < 2 ? pixelReach : 0;
            const double bound = h.c - h.ny * cy;
            if (h.nx > 0) {
                inRight = std::min(inRight, (bound - margin) / h.nx);
                right = std::min(right, (bound + half) / h.nx);
            } else if (h.nx < 0) {
                inLeft = std::max(inLeft, (bound - margin) / h.nx);
                left = std::max(left, (bound + half) / h.nx);
            } else {
                inside = inside && bound >= margin;
                reached = reached && bound > -half;
            }
        }
        if (!reached || !(left <= right)) {
            continue;
        }
        const int x0 = std::max(0, int(std::ceil(left - 0.5)));
        const int x1 = std::min(width - 1, int(std::floor(right - 0.5)));
        if (x0 > x1) {
            continue;
        }
        float* sums = strip.sums.data() + std::size_t(y - row) * std::size_t(width);
        if (g.round) {
            const double inner = r - pixelReach;
            const double h = inner * inner - (cy - g.y) * (cy - g.y);
            if (inner > 0 && h > 0) {
                inLeft = std::max(inLeft, g.x - std::sqrt(h));
                inRight = std::min(inRight, g.x + std::sqrt(h));
            } else {
                inside = false;
            }
        }
        int firstInside = x1 + 1;
        int lastInside = x1;
        if (inside && inLeft <= inRight) {
            firstInside = int(std::max(double(x0), std::ceil(inLeft - 0.5)));
            lastInside = int(std::min(double(x1), std::floor(inRight - 0.5)));
            if (firstInside > lastInside) {
                firstInside = x1 + 1;
                lastInside = x1;
            }
        }
        std::array<double, 4> base;
        for (int i = 0; i < g.count; ++i) {
            base[std::size_t(i)] = g.planes[std::size_t(i)].c - g.planes[std::size_t(i)].ny * cy;
        }
        for (int x = x0; x <= x1; ++x) {
            if (x == firstInside) {
                for (; x <= lastInside; ++x) {
                    sums[x] = std::max(sums[x], 1.0f);
                }
                if (x > x1) {
                    break;
                }
            }
            if (sums[x] >= 1) {
                continue;
            }
            const double cx = x + 0.5;
            std::array<Cut, 4> cuts;
            int count = 0;
            bool outside = false;
            for (int i = 0; i < g.count; ++i) {
                const double s = base[std::size_t(i)] - g.planes[std::size_t(i)].nx * cx;
                if (s <= -g.halves[std::size_t(i)]) {
                    outside = true;
                    break;
                }
                if (s < g.halves[std::size_t(i)]) {
                    cuts[std::size_t(count++)] = {g.planes[std::size_t(i)].nx, g.planes[std::size_t(i)].ny, s};
                }
            }
            if (outside) {
                continue;
            }
            if (g.round) {
                // The circle, where it cuts the pixel, by its tangent there.
                const double vx = cx - g.x;
                const double vy = cy - g.y;
                const double d = std::sqrt(vx * vx + vy * vy);
                if (d >= reach) {
                    continue;
                }
                if (d > 1e-9) {
                    const double s = r - d;
                    const double half = (std::abs(vx) + std::abs(vy)) / (2 * d);
                    if (s <= -half) {
                        continue;
                    }
                    if (s < half && count < 4) {
                        cuts[std::size_t(count++)] = {vx / d, vy / d, s};
                    }
                }
            }
            sums[x] += count == 0 ? 1.0f : float(clippedArea(cuts.data(), count));
        }
        strip.spans[std::size_t(y - row)].emplace_back(x0, x1);
    }
}

// The pieces of a round-capped, round-joined stroke through the device points.
std::vector<Piece> strokePieces(const std::vector<QPointF>& points, bool closed, double r) {
    std::vector<Piece> pieces;
    // Qt skips the steps that go nowhere.
    std::vector<QPointF> at;
    at.reserve(points.size());
    for (const QPointF& p : points) {
        if (at.empty() || p != at.back()) {
            at.push_back(p);
        }
    }
    if (closed && at.size() > 1 && at.front() == at.back()) {
        at.pop_back();
    }
    const std::size_t n = at.size();
    if (n < 2) {
        return pieces;
    }
    const std::size_t segments = closed && n > 2 ? n : n - 1;
    auto direction = [&](std::size_t i) {
        const QPointF d = at[(i + 1) % n] - at[i];
        const double l = std::hypot(d.x(), d.y());
        return QPointF(d.x() / l, d.y() / l);
    };
    auto disc = [&](const QPointF& centre, const QPointF& u, bool behind) {
        Piece piece;
        piece.round = true;
        piece.x = centre.x();
        piece.y = piece.top = piece.bottom = centre.y();
        // Behind: { (p - centre)·u <= 0 }, ahead: { (p - centre)·u >= 0 }.
        const double sign = behind ? 1 : -1;
        piece.planes[0] = {sign * u.x(), sign * u.y(), sign * (u.x() * centre.x() + u.y() * centre.y())};
        piece.count = 1;
        return piece;
    };
    for (std::size_t i = 0; i < segments; ++i) {
        const QPointF& a = at[i];
        const QPointF& b = at[(i + 1) % n];
        const QPointF u = direction(i);
        const QPointF normal(-u.y(), u.x());
        const double across = normal.x() * a.x() + normal.y() * a.y();
        const double along = u.x() * a.x() + u.y() * a.y();
        Piece quad;
        quad.planes[0] = {normal.x(), normal.y(), across + r};
        quad.planes[1] = {-normal.x(), -normal.y(), -across + r};
        quad.planes[2] = {-u.x(), -u.y(), -along};
        quad.planes[3] = {u.x(), u.y(), u.x() * b.x() + u.y() * b.y()};
        quad.count = 4;
        quad.top = std::min(a.y(), b.y());
        quad.bottom = std::max(a.y(), b.y());
        pieces.push_back(quad);
    }
    // Joins: the wedge of the pen's disc on the outer side, ahead of the incoming segment's end
    // and behind the outgoing one's start.
    for (std::size_t i = closed && n > 2 ? 0 : 1; i < n - (closed && n > 2 ? 0 : 1); ++i) {
        const std::size_t before = (i + segments - 1) % segments;
        const QPointF u1 = direction(before);
        const QPointF u2 = direction(i % segments);
        if (u1.x() * u2.y() - u1.y() * u2.x() == 0 && u1.x() * u2.x() + u1.y() * u2.y() > 0) {
            continue;
        }
        Piece join = disc(at[i], u1, false);
        join.planes[1] = {u2.x(), u2.y(), u2.x() * at[i].x() + u2.y() * at[i].y()};
        join.count = 2;
        pieces.push_back(join);
    }
    if (!(closed && n > 2)) {
        pieces.push_back(disc(at.front(), direction(0), true));
        pieces.push_back(disc(at.back(), direction(segments - 1), false));
    }
    return pieces;
}

std::shared_ptr<const Coverage> strokeCoverage(const QTransform& world, const QSize& size,
                                               std::span<const Vec2> points, bool closed, double width) {
    auto coverage = std::make_shared<Coverage>();
    std::vector<QPointF> device;
    device.reserve(points.size());
    double top = std::numeric_limits<double>::infinity();
    double bottom = -top;
    for (const Vec2& p : points) {
        device.push_back(world.map(QPointF(p.x, p.y)));
        top = std::min(top, device.back().y());
        bottom = std::max(bottom, device.back().y());
    }
    const double r = width / 2 * std::sqrt(std::abs(world.determinant()));
    std::vector<Piece> pieces = strokePieces(device, closed, r);
    if (pieces.empty()) {
        return coverage;
    }
    for (Piece& piece : pieces) {
        for (int i = 0; i < piece.count; ++i) {
            const HalfPlane& h = piece.planes[std::size_t(i)];
            piece.halves[std::size_t(i)] = (std::abs(h.nx) + std::abs(h.ny)) / 2;
        }
    }
    const double reach = r + 1;
    const int first = int(std::clamp(std::floor(top - reach), 0.0, double(size.height())));
    const int last = int(std::clamp(std::ceil(bottom + reach), 0.0, double(size.height())));
    const int columns = size.width();
    thread_local Strip strip;
    if (strip.sums.size() < std::size_t(columns) * stripRows) {
        strip.sums.assign(std::size_t(columns) * stripRows, 0);
    }
    strip.spans.resize(stripRows);
    for (int row = first; row < last; row += stripRows) {
        const int rows = std::min(stripRows, last - row);
        for (const Piece& g : pieces) {
            if (g.bottom + reach >= row && g.top - reach <= row + rows) {
                addPiece(g, r, row, rows, columns, strip);
            }
        }
        for (int y = 0; y < rows; ++y) {
            std::vector<std::pair<int, int>>& spans = strip.spans[std::size_t(y)];
            if (spans.empty()) {
                continue;
            }
            std::sort(spans.begin(), spans.end());
            float* sums = strip.sums.data() + std::size_t(y) * std::size_t(columns);
            std::size_t i = 0;
            while (i < spans.size()) {
                const int lo = spans[i].first;
                int hi = spans[i].second;
                for (++i; i < spans.size() && spans[i].first <= hi + 1; ++i) {
                    hi = std::max(hi, spans[i].second);
                }
                int x = lo;
                while (x <= hi) {
                    while (x <= hi && !(sums[x] > 0)) {
                        ++x;
                    }
                    const int begin = x;
                    for (; x <= hi && sums[x] > 0; ++x) {
                        const int value = std::min(255, int(sums[x] * 256));
                        sums[x] = 0;
                        if (value == 0) {
                            break;
                        }
                        coverage->values.push_back(uchar(value));
                    }
                    if (x > begin) {
                        const qsizetype length = x - begin;
                        coverage->runs.push_back(
                            {row + y, begin, int(length), qsizetype(coverage->values.size()) - length});
                    }
                }
            }
            spans.clear();
        }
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

void strokeByCoverage(QPainter& painter, QImage& image, std::span<const Vec2> points, bool closed, const QPen& pen,
                      const QPainterPath& whole) {
    const QTransform world = painter.worldTransform();
    // Under two pixels wide Qt's rasteriser thins the stroke in ways not worth copying, and such
    // strokes cover few pixels; absurd widths are Qt's to clip.
    const double deviceWidth = pen.widthF() * std::sqrt(std::abs(world.determinant()));
    if (!(deviceWidth >= 2 && deviceWidth <= farOff)) {
        painter.strokePath(whole, pen);
        return;
    }
    for (const Vec2& p : points) {
        const QPointF d = world.map(QPointF(p.x, p.y));
        if (!(std::abs(d.x()) <= farOff) || !(std::abs(d.y()) <= farOff)) {
            painter.strokePath(whole, pen);
            return;
        }
    }
    const QByteArray key = coverageKey(world, image.size(), points, closed, pen.widthF());
    std::shared_ptr<const Coverage> coverage = coverageCache().find(key);
    if (!coverage) {
        coverage = strokeCoverage(world, image.size(), points, closed, pen.widthF());
        coverageCache().insert(key, coverage);
    }
    if (!coverage->runs.empty()) {
        blendCoverage(image, *coverage, engineColor(painter, pen.color()));
    }
}

void strokePath(Context& context, std::span<const Vec2> points, bool closed, const QPainterPath& path) {
    const QPen pen = strokePen(context);
    if (QImage* image = strokeTarget(context.painter, pen)) {
        strokeByCoverage(context.painter, *image, points, closed, pen, path);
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
