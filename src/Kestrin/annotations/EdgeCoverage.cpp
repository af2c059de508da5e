#include "annotations/EdgeCoverage.h"

#include <QMutex>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <numbers>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrin::EdgeCoverage {

namespace {

using ostrel::Vec2;

thread_local const std::atomic<bool>* cancelFlag = nullptr;

// How many points or edges of long work pass between looks at the cancel flag.
constexpr std::size_t stepsBetweenChecks = 4096;

void stopIfCancelled() {
    if (cancelFlag && cancelFlag->load(std::memory_order_relaxed)) {
        throw Cancelled{};
    }
}

// Looks at the flag on every stepsBetweenChecks-th step.
inline void step(std::size_t i) {
    if (i % stepsBetweenChecks == stepsBetweenChecks - 1) {
        stopIfCancelled();
    }
}

// Makes room in `v` for `more` elements. A vector outgrowing its block copies the whole of it
// at once, which for the outline of a path of a million points takes longer than a cancel may
// wait: here the copy goes a stretch at a time, with a look at the flag after each.
template <typename T>
void makeRoom(std::vector<T>& v, std::size_t more) {
    if (v.size() + more <= v.capacity()) {
        return;
    }
    constexpr std::size_t stretch = std::size_t(1) << 16;
    std::vector<T> grown;
    grown.reserve(std::max(v.capacity() * 2, v.size() + more));
    for (std::size_t i = 0; i < v.size(); i += stretch) {
        grown.insert(grown.end(), v.begin() + std::ptrdiff_t(i),
                     v.begin() + std::ptrdiff_t(std::min(v.size(), i + stretch)));
        stopIfCancelled();
    }
    v.swap(grown);
}

// Buffers kept from stroke to stroke take the size of the largest path a thread ever drew:
// past this they are let go once the stroke is done, so that a thread that drew one huge path
// does not hold its memory for good.
constexpr std::size_t keptBufferBytes = std::size_t(1) << 20;

template <typename T>
void letGoIfLarge(std::vector<T>& v) {
    if (v.capacity() * sizeof(T) > keptBufferBytes) {
        std::vector<T>().swap(v);
    }
}

// Resizes `v` to `size` elements, those added value-initialised a stretch at a time, with a
// look at the flag after each.
template <typename T>
void resizeInStretches(std::vector<T>& v, std::size_t size) {
    constexpr std::size_t stretch = std::size_t(1) << 16;
    if (size > v.capacity()) {
        // Nothing of what it held is kept: the new block takes no copy.
        v.clear();
        v.reserve(size);
    }
    while (v.size() < size) {
        v.resize(std::min(size, v.size() + stretch));
        stopIfCancelled();
    }
    v.resize(size);
}

// Qt's anti-aliasing rasteriser fills a stroke's outline in bands of a few dozen pixel rows,
// walking the whole outline again for every band and splitting a band whenever its cells
// overflow a small pool: a pen or cloud of many segments costs it hundreds of instructions per
// inked pixel. Solid round-capped, round-joined strokes at least two pixels wide are filled
// here instead: the outline Qt would fill (see Outline), gathered as signed area edge by edge
// (see Accumulator), strip by strip of rows, so the picture is Qt's to within a few levels at
// the edges. Thinner, dashed and cosmetic strokes, clipped painters and other devices go to Qt.
//
// That coverage depends only on the points, the width, the transform and the image size, so it
// is kept (a markup is redrawn with every repaint of its page) and blended as the raster engine
// blends a solid colour.
constexpr int stripRows = 64;
constexpr qsizetype coverageBudgetBytes = 48 * 1024 * 1024;
// Beyond this many device pixels off the image Qt's own clipping is the safer path.
constexpr double farOff = 1e6;

// Round pens keep round under the transform only when it scales x and y alike.
bool keepsCircles(const QTransform& t) {
    const double xx = t.m11() * t.m11() + t.m12() * t.m12();
    const double yy = t.m21() * t.m21() + t.m22() * t.m22();
    const double xy = t.m11() * t.m21() + t.m12() * t.m22();
    return xx > 0 && std::abs(xx - yy) <= 1e-9 * xx && std::abs(xy) <= 1e-9 * xx;
}

// Pixel coverage of one stroke, run by run along the rows.
struct Coverage {
    struct Run {
        int y;
        int x;
        int length;
        int level;        // the whole run's, or 0 when each pixel has its own in values
        qsizetype offset; // into values
    };
    std::vector<Run> runs;
    std::vector<uchar> values;

    qsizetype bytes() const { return qsizetype(runs.size() * sizeof(Run) + values.size()) + 64; }
};

// std::min, std::max and std::clamp of the accumulator's numbers, to the same result for every
// input (signed zeros included), without a branch: which way they go changes from one edge or
// pixel to the next, and a mispredicted branch costs more than the arithmetic around it.
inline double lesser(double a, double b) {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(b), _mm_set_sd(a)));
#else
    return std::min(a, b);
#endif
}

inline double greater(double a, double b) {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(b), _mm_set_sd(a)));
#else
    return std::max(a, b);
#endif
}

inline double clamped(double v, double lo, double hi) {
    return greater(lesser(v, hi), lo);
}

// Signed area coverage gathered edge by edge, as an outline filler gathers it: in each row an
// edge crosses, it adds to the cells under it the change it makes to the coverage of the
// pixels on its right, so a running sum along the row gives each pixel's coverage, exactly for
// straight edges. Loops wound the same way add where they overlap, and the sum is capped at
// full. Rows are gathered a strip at a time; cells are marked in blocks so that a row's walk
// skips the blocks no edge reached, which hold the running sum unchanged.
class Accumulator {
public:
    // Image columns [left, right) and rows [row, row + rows); edges beyond the columns are
    // pressed onto them, which keeps the coverage of the pixels inside.
    void begin(int left, int right, int row, int rows) {
        m_left = left;
        m_width = right - left;
        m_row = row;
        m_rows = rows;
        m_stride = m_width + 2;
        m_blocks = (m_stride + blockCells - 1) / blockCells;
        const std::size_t cells = std::size_t(m_stride) * std::size_t(rows);
        // Every cell is back at zero after a walk, so the buffer is only ever grown.
        if (m_cells.size() < cells) {
            m_cells.resize(cells, 0.0f);
        }
        m_words = (m_blocks + 63) / 64;
        m_touched.assign(std::size_t(m_words) * std::size_t(rows), 0);
    }

    void edge(QPointF from, QPointF to) {
        if (from.y() == to.y() || std::max(from.y(), to.y()) <= m_row ||
            std::min(from.y(), to.y()) >= m_row + m_rows) {
            return;
        }
        const double lo = m_left;
        const double hi = m_left + m_width;
        if (from.x() >= lo && from.x() <= hi && to.x() >= lo && to.x() <= hi) {
            line(from, to);
            return;
        }
        // Cut where the edge crosses a side, each part pressed onto the side it lies beyond.
        std::array<double, 4> at{0, 0, 0, 1};
        int cuts = 1;
        const double dx = to.x() - from.x();
        if ((from.x() < lo) != (to.x() < lo)) {
            at[std::size_t(cuts++)] = (lo - from.x()) / dx;
        }
        if ((from.x() > hi) != (to.x() > hi)) {
            at[std::size_t(cuts++)] = (hi - from.x()) / dx;
        }
        at[std::size_t(cuts)] = 1;
        if (cuts == 3 && at[1] > at[2]) {
            std::swap(at[1], at[2]);
        }
        auto point = [&](double t) {
            const QPointF p = t <= 0 ? from : t >= 1 ? to : from + (to - from) * t;
            return QPointF(std::clamp(p.x(), lo, hi), p.y());
        };
        for (int i = 0; i < cuts; ++i) {
            line(point(at[std::size_t(i)]), point(at[std::size_t(i + 1)]));
        }
    }

    // The strip's pixels as runs of coverage, every cell left at zero.
    void collect(Coverage& coverage) {
        // A block's levels are read eight at a time, past the last column.
        if (m_levels.size() < std::size_t(m_stride) + blockCells) {
            m_levels.resize(std::size_t(m_stride) + blockCells);
        }
        uchar* levels = m_levels.data();
        for (int r = 0; r < m_rows; ++r) {
            float* cells = m_cells.data() + std::size_t(r) * std::size_t(m_stride);
            float sum = 0;
            int start = -1;
            auto flush = [&](int end) {
                if (start >= 0) {
                    coverage.runs.push_back(
                        {m_row + r, m_left + start, end - start, 0, qsizetype(coverage.values.size())});
                    coverage.values.insert(coverage.values.end(), levels + start, levels + end);
                    start = -1;
                }
            };
            std::uint64_t* words = m_touched.data() + std::size_t(r) * std::size_t(m_words);
            int b = 0;
            while (b < m_blocks) {
                const int next = nextTouched(words, b);
                if (next > b) {
                    // No edge in these blocks: the running sum holds across them, one level.
                    const int from = std::min(b * blockCells, m_width);
                    const int to = std::min(next * blockCells, m_width);
                    flush(from);
                    const uchar value = level(sum);
                    if (value != 0 && from < to) {
                        coverage.runs.push_back({m_row + r, m_left + from, to - from, value, 0});
                    }
                    b = next;
                    continue;
                }
                const int from = b * blockCells;
                const int to = std::min(from + blockCells, m_stride);
                const int inside = std::min(to, m_width);
                levelsOfBlock(cells, from, to, sum, levels + from);
                // Runs end at the pixels of no coverage and start again after them: found from
                // the block's mask of covered pixels rather than pixel by pixel.
                const int count = std::max(inside - from, 0);
                const unsigned all = (1u << count) - 1;
                const unsigned covered = coveredMask(levels + from) & all;
                int p = 0;
                while (p < count) {
                    if (start < 0) {
                        const unsigned ahead = covered >> p;
                        if (ahead == 0) {
                            break;
                        }
                        p += std::countr_zero(ahead);
                        start = from + p;
                    } else {
                        const unsigned ahead = (~covered & all) >> p;
                        if (ahead == 0) {
                            break;
                        }
                        p += std::countr_zero(ahead);
                        flush(from + p);
                    }
                }
                ++b;
            }
            std::fill_n(words, m_words, 0);
            flush(m_width);
        }
    }

private:
    static constexpr int blockCells = 8;

    // Bit i set when the i-th of the eight levels is not zero.
    static unsigned coveredMask(const uchar* levels) {
#if defined(__SSE2__)
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels));
        return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(eight, _mm_setzero_si128()))) & 0xffu;
#else
        unsigned mask = 0;
        for (int i = 0; i < blockCells; ++i) {
            mask |= levels[i] != 0 ? 1u << i : 0u;
        }
        return mask;
#endif
    }

    // std::ceil of a value that is not negative; the truncation is std::floor's. Without
    // SSE4.1 both are calls into the maths library.
    static int ceilOf(double v) {
        const int whole = int(v);
        return whole + (whole < v ? 1 : 0);
    }

    // The running sum through cells [from, to), at most a block, each cell left at zero and
    // each pixel's level written to `out`, eight of them whatever the block's width.
    static void levelsOfBlock(float* cells, int from, int to, float& sum, uchar* out) {
#if defined(__SSE2__)
        alignas(16) float sums[blockCells] = {};
        float* at = cells + from;
        if (to - from == blockCells) {
            // A whole block, the common case, unrolled.
#pragma GCC unroll 8
            for (int i = 0; i < blockCells; ++i) {
                sum += at[i];
                sums[i] = sum;
            }
            _mm_storeu_ps(at, _mm_setzero_ps());
            _mm_storeu_ps(at + 4, _mm_setzero_ps());
        } else {
            for (int i = 0; i < to - from; ++i) {
                sum += at[i];
                at[i] = 0;
                sums[i] = sum;
            }
        }
        // level() of each, four at a time.
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 scale = _mm_set1_ps(256.0f);
        const __m128 full = _mm_set1_ps(255.0f);
        auto four = [&](const float* at) {
            return _mm_cvttps_epi32(_mm_min_ps(full, _mm_mul_ps(_mm_and_ps(_mm_load_ps(at), magnitude), scale)));
        };
        static_assert(blockCells == 8);
        const __m128i words = _mm_packs_epi32(four(sums), four(sums + 4));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
#else
        for (int x = from; x < to; ++x) {
            sum += cells[x];
            cells[x] = 0;
            out[x - from] = level(sum);
        }
#endif
    }

    // Coverage to the byte, a full pixel at 255.
    static uchar level(float sum) {
#if defined(__SSE2__)
        return uchar(_mm_cvtss_f32(_mm_min_ss(_mm_set_ss(255.0f), _mm_set_ss(std::abs(sum) * 256.0f))));
#else
        return uchar(std::min(std::abs(sum) * 256.0f, 255.0f));
#endif
    }

    // An edge within the columns, row by row of the strip: the first and last rows take their
    // share of the height, the rows between the whole of it.
    void line(QPointF from, QPointF to) {
        float sign = 1;
        if (from.y() > to.y()) {
            std::swap(from, to);
            sign = -1;
        }
        const double top = std::max(from.y(), double(m_row));
        const double bottom = std::min(to.y(), double(m_row + m_rows));
        if (!(top < bottom)) {
            return;
        }
        const double dxdy = (to.x() - from.x()) / (to.y() - from.y());
        const double width = m_width;
        // Rounding may put a crossing a hair beyond the columns the edge was pressed onto.
        auto pressed = [width](double v) { return lesser(greater(v, 0.0), width); };
        double x = from.x() + (top - from.y()) * dxdy - m_left;
        int y = int(top);
        const int last = ceilOf(bottom) - 1;
        if (y == last) {
            cross(y - m_row, pressed(x), pressed(x + dxdy * (bottom - top)), sign * float(bottom - top));
            return;
        }
        const double dy = (y + 1) - top;
        double next = x + dxdy * dy;
        cross(y - m_row, pressed(x), pressed(next), sign * float(dy));
        x = next;
        for (++y; y < last; ++y) {
            next = x + dxdy;
            cross(y - m_row, pressed(x), pressed(next), sign);
            x = next;
        }
        const double rest = bottom - last;
        cross(last - m_row, pressed(x), pressed(x + dxdy * rest), sign * float(rest));
    }

    // The area within [a, b] under clamp(c - x, 0, 1): how much of the pixel ending at c lies
    // right of an edge running from a to b, times b - a.
    static double share(double a, double b, double c) {
        const double area = greater(0.0, lesser(b, c - 1) - a);
        const double u0 = greater(a, c - 1);
        const double u1 = lesser(b, c);
        const double curve = ((c - u0) * (c - u0) - (c - u1) * (c - u1)) / 2;
#if defined(__SSE2__)
        // The curved part counts only where [u0, u1] is not empty; area + 0 is area.
        const __m128d counted = _mm_and_pd(_mm_cmplt_sd(_mm_set_sd(u0), _mm_set_sd(u1)), _mm_set_sd(curve));
        return area + _mm_cvtsd_f64(counted);
#else
        return u1 > u0 ? area + curve : area;
#endif
    }

    // One row's part of an edge, from column position a to b, `d` of the row high (signed).
    // Inlined: most rows cross a pixel or two, where the call costs as much as the work.
    [[gnu::always_inline]] void cross(int r, double from, double to, float d) {
        const double a = lesser(from, to);
        const double b = greater(to, from);
        float* cells = m_cells.data() + std::size_t(r) * std::size_t(m_stride);
        const int first = int(a);
        if (b <= first + 1) {
            const double middle = (a + b) / 2 - first;
            cells[first] += float(d * (1 - middle));
            cells[first + 1] += float(d * middle);
            touch(r, first, first + 1);
            return;
        }
        const int last = ceilOf(b) - 1;
        const double across = 1 / (b - a);
        double before = 0;
        auto add = [&](int x, double area) {
            const double covered = clamped(area * across, 0.0, 1.0);
            cells[x] += float(d * (covered - before));
            before = covered;
        };
        add(first, share(a, b, first + 1));
        // Pixels wholly within [a, b]: share's sum with its terms known, the same arithmetic.
        for (int x = first + 1; x < last; ++x) {
            add(x, (double(x + 1) - 1 - a) + 0.5);
        }
        add(last, share(a, b, last + 1));
        cells[last + 1] += float(d * (1 - before));
        touch(r, first, last + 1);
    }

    void touch(int r, int from, int to) {
        std::uint64_t* words = m_touched.data() + std::size_t(r) * std::size_t(m_words);
        // Cells are never left of zero: unsigned division is a shift.
        const unsigned first = unsigned(from) / blockCells;
        const unsigned last = unsigned(to) / blockCells;
        if (first / 64 == last / 64) {
            // Bits first..last of one word.
            words[first / 64] |= (~std::uint64_t(0) >> (63 - last % 64)) & (~std::uint64_t(0) << (first % 64));
            return;
        }
        for (unsigned b = first; b <= last; ++b) {
            words[b / 64] |= std::uint64_t(1) << (b % 64);
        }
    }

    // The first block from b on that an edge reached, or m_blocks.
    int nextTouched(const std::uint64_t* words, int b) const {
        int w = b / 64;
        std::uint64_t bits = words[w] & (~std::uint64_t(0) << (b % 64));
        while (bits == 0) {
            if (++w == m_words) {
                return m_blocks;
            }
            bits = words[w];
        }
        return std::min(m_blocks, w * 64 + std::countr_zero(bits));
    }

    int m_left = 0;
    int m_width = 0;
    int m_row = 0;
    int m_rows = 0;
    int m_stride = 0;
    int m_blocks = 0;
    int m_words = 0;
    std::vector<float> m_cells;
    std::vector<std::uint64_t> m_touched; // per row, a bit for each block an edge reached
    std::vector<uchar> m_levels; // one row's coverage, column by column
};

// The outline of a round-capped, round-joined stroke as Qt's stroker draws it: each side of the
// path offset by the pen's radius, walked forward and then back. A bend's outer side follows
// the pen's circle; its inner side runs into the bend's point and out again, a small loop wound
// like the rest, so the overlap there counts twice, as in Qt's fill by winding. An open path's
// two sides meet in half circles at its ends; a closed one gives two separate rings.
struct Outline {
    struct Contour {
        std::size_t first;
        std::size_t count;
        double top;
        double bottom;
    };
    std::vector<QPointF> points;
    std::vector<Contour> contours;

    void close(std::size_t first) {
        const std::size_t count = points.size() - first;
        if (count < 3) {
            points.resize(first);
            return;
        }
        double top = std::numeric_limits<double>::infinity();
        double bottom = -top;
        for (std::size_t i = first; i < points.size(); ++i) {
            top = std::min(top, points[i].y());
            bottom = std::max(bottom, points[i].y());
        }
        contours.push_back({first, count, top, bottom});
    }

    // Points on an arc of the pen's circle about `centre`, from the unit direction `from`
    // turning by `sweep` radians, in steps whose chords stray from the circle by a fiftieth of a
    // pixel either way (the points lie that little beyond it).
    void arc(const QPointF& centre, QPointF from, double sweep, double r) {
        const double largest = std::min(std::numbers::pi / 4, std::sqrt(0.32 / r));
        const int steps = std::max(1, int(std::ceil(std::abs(sweep) / largest)));
        const double step = sweep / steps;
        const double reach = 2 * r / (1 + std::cos(step / 2));
        const double c = std::cos(step);
        const double s = std::sin(step);
        makeRoom(points, std::size_t(steps) + 1);
        for (int k = 0; k <= steps; ++k) {
            points.push_back(centre + from * reach);
            from = QPointF(from.x() * c - from.y() * s, from.x() * s + from.y() * c);
        }
    }

    // One side of the path through `at`, on the left of its direction of travel, with the joins
    // on that side and, for an open path, the half circle round its far end.
    void side(const std::vector<QPointF>& at, bool ring, double r) {
        const std::size_t n = at.size();
        const std::size_t segments = ring ? n : n - 1;
        auto direction = [&](std::size_t i) {
            // hypot, as the square of a hair's length would vanish.
            const QPointF d = at[(i + 1) % n] - at[i];
            return d / std::hypot(d.x(), d.y());
        };
        QPointF u = direction(0);
        for (std::size_t i = 0; i < segments; ++i) {
            step(i);
            const QPointF left(-u.y(), u.x());
            const QPointF& end = at[(i + 1) % n];
            makeRoom(points, 3);
            points.push_back(at[i] + left * r);
            points.push_back(end + left * r);
            if (i + 1 == segments && !ring) {
                arc(end, left, -std::numbers::pi, r);
                break;
            }
            const QPointF next = direction((i + 1) % segments);
            const double cross = u.x() * next.y() - u.y() * next.x();
            const double dot = u.x() * next.x() + u.y() * next.y();
            if (cross < 0 || (cross == 0 && dot < 0)) {
                arc(end, left, -std::atan2(std::abs(cross), dot), r);
            } else if (cross > 0) {
                points.push_back(end);
            }
            u = next;
        }
    }
};

Outline strokeOutline(const std::vector<QPointF>& points, bool closed, double r) {
    Outline outline;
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
        return outline;
    }
    const bool ring = closed && n > 2;
    std::vector<QPointF> back(at.rbegin(), at.rend());
    if (ring) {
        // The same ring from the same start, the other way round.
        std::rotate(back.begin(), back.end() - 1, back.end());
    }
    outline.points.reserve(n * 8 + 64);
    outline.side(at, ring, r);
    if (ring) {
        outline.close(0);
    }
    const std::size_t second = outline.points.size();
    outline.side(back, ring, r);
    outline.close(ring ? second : 0);
    return outline;
}

// Rows that only upright edges cross, each of them spanning every such row, have one coverage:
// the sides of a rectangle, filled or stroked, between its top and bottom. The longest such run
// of rows within [first, last), or none when the outline has too many slanted edges to search.
struct RowSpan {
    int first = 0;
    int last = 0;
};

RowSpan steadyRows(const Outline& outline, int first, int last) {
    // Heights no steady run may reach into: a slanted edge's, and an upright edge's two ends.
    thread_local std::vector<std::pair<double, double>> blocked;
    blocked.clear();
    constexpr std::size_t mostSlanted = 256;
    std::size_t slanted = 0;
    std::size_t upright = 0;
    for (const Outline::Contour& contour : outline.contours) {
        const QPointF* p = outline.points.data() + contour.first;
        for (std::size_t i = 0; i < contour.count; ++i) {
            const QPointF& from = p[i];
            const QPointF& to = p[i + 1 == contour.count ? 0 : i + 1];
            if (from.y() == to.y()) {
                continue;
            }
            const double low = lesser(from.y(), to.y());
            const double high = greater(from.y(), to.y());
            if (from.x() == to.x()) {
                ++upright;
                blocked.emplace_back(low, low);
                blocked.emplace_back(high, high);
            } else if (++slanted > mostSlanted) {
                return {};
            } else {
                blocked.emplace_back(low, high);
            }
        }
    }
    if (upright < 2) {
        return {};
    }
    std::sort(blocked.begin(), blocked.end());
    RowSpan best;
    auto consider = [&](double from, double to) {
        const double a = std::max(std::ceil(from), double(first));
        const double b = std::min(std::floor(to), double(last));
        if (b - a > best.last - best.first) {
            best = {int(a), int(b)};
        }
    };
    double reached = -std::numeric_limits<double>::infinity();
    for (const auto& [low, high] : blocked) {
        if (low > reached) {
            consider(reached, low);
        }
        reached = std::max(reached, high);
    }
    consider(reached, std::numeric_limits<double>::infinity());
    return best;
}

// Gathers rows [row, row + rows) through `gather(from, count)`, the steady ones among them once.
template <typename Gather>
void gatherRows(int row, int rows, const RowSpan& steady, Coverage& gathered, const Gather& gather) {
    const int a = std::clamp(steady.first, row, row + rows);
    const int b = std::clamp(steady.last, row, row + rows);
    if (b - a < 2) {
        gather(row, rows);
        return;
    }
    if (a > row) {
        gather(row, a - row);
    }
    const std::size_t begin = gathered.runs.size();
    gather(a, 1);
    const std::size_t end = gathered.runs.size();
    for (int y = a + 1; y < b; ++y) {
        for (std::size_t i = begin; i < end; ++i) {
            Coverage::Run run = gathered.runs[i];
            run.y = y;
            gathered.runs.push_back(run);
        }
    }
    if (b < row + rows) {
        gather(b, row + rows - b);
    }
}

// The pixel coverage, by winding, of the outline's contours within an image of `size`. Each edge
// is given only to the strips of rows it crosses.
std::shared_ptr<const Coverage> contourCoverage(const Outline& outline, const QSize& size) {
    if (outline.contours.empty()) {
        return std::make_shared<Coverage>();
    }
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -minX;
    double top = minX;
    double bottom = -minX;
    for (const Outline::Contour& contour : outline.contours) {
        top = std::min(top, contour.top);
        bottom = std::max(bottom, contour.bottom);
    }
    for (std::size_t i = 0; i < outline.points.size(); ++i) {
        step(i);
        minX = std::min(minX, outline.points[i].x());
        maxX = std::max(maxX, outline.points[i].x());
    }
    const int first = int(std::clamp(std::floor(top), 0.0, double(size.height())));
    const int last = int(std::clamp(std::ceil(bottom), 0.0, double(size.height())));
    const int left = int(std::clamp(std::floor(minX) - 1, 0.0, double(size.width())));
    const int right = int(std::clamp(std::ceil(maxX) + 1, 0.0, double(size.width())));
    if (left >= right || first >= last) {
        return std::make_shared<Coverage>();
    }
    // Gathered in buffers kept from stroke to stroke, then copied out at their final size.
    thread_local Coverage gathered;
    gathered.runs.clear();
    gathered.values.clear();
    // Edges sorted by the strip they start in; those reaching further are carried on.
    struct Edge {
        QPointF from;
        QPointF to;
        int firstStrip;
        int lastStrip;
    };
    thread_local std::vector<Edge> edges;
    thread_local std::vector<Edge> sorted;
    thread_local std::vector<Edge> active;
    thread_local std::vector<int> starts;
    thread_local std::vector<int> place;
    const int strips = (last - first + stripRows - 1) / stripRows;
    // Room for every edge at once: growing by doubling would copy them in one go.
    edges.clear();
    edges.reserve(outline.points.size());
    starts.assign(std::size_t(strips) + 1, 0);
    // Rows above the first strip truncate towards it and are held there like the rest.
    auto stripOf = [&](double y) { return std::clamp(int((y - first) * (1.0 / stripRows)), 0, strips - 1); };
    for (const Outline::Contour& contour : outline.contours) {
        const QPointF* p = outline.points.data() + contour.first;
        for (std::size_t i = 0; i < contour.count; ++i) {
            step(i);
            const QPointF& from = p[i];
            const QPointF& to = p[i + 1 == contour.count ? 0 : i + 1];
            const double low = lesser(from.y(), to.y());
            const double high = greater(from.y(), to.y());
            if (from.y() == to.y() || high <= first || low >= last) {
                continue;
            }
            const int s = stripOf(low);
            edges.push_back({from, to, s, stripOf(high)});
            ++starts[std::size_t(s) + 1];
        }
    }
    for (int s = 0; s < strips; ++s) {
        starts[std::size_t(s) + 1] += starts[std::size_t(s)];
    }
    resizeInStretches(sorted, edges.size());
    place.assign(starts.begin(), starts.end() - 1);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        step(i);
        sorted[std::size_t(place[std::size_t(edges[i].firstStrip)]++)] = edges[i];
    }
    thread_local Accumulator accumulator;
    const RowSpan steady = steadyRows(outline, first, last);
    active.clear();
    active.reserve(edges.size());
    for (int s = 0; s < strips; ++s) {
        const int row = first + s * stripRows;
        const int rows = std::min(stripRows, last - row);
        stopIfCancelled();
        // Carried edges that ended before this strip drop out.
        std::erase_if(active, [s](const Edge& e) { return e.lastStrip < s; });
        active.insert(active.end(), sorted.begin() + starts[std::size_t(s)], sorted.begin() + starts[std::size_t(s) + 1]);
        if (active.empty()) {
            continue;
        }
        gatherRows(row, rows, steady, gathered, [&](int from, int count) {
            accumulator.begin(left, right, from, count);
            for (std::size_t i = 0; i < active.size(); ++i) {
                step(i);
                accumulator.edge(active[i].from, active[i].to);
            }
            accumulator.collect(gathered);
        });
    }
    auto coverage = std::make_shared<Coverage>();
    coverage->runs.assign(gathered.runs.begin(), gathered.runs.end());
    coverage->values.assign(gathered.values.begin(), gathered.values.end());
    letGoIfLarge(gathered.runs);
    letGoIfLarge(gathered.values);
    letGoIfLarge(edges);
    letGoIfLarge(sorted);
    letGoIfLarge(active);
    letGoIfLarge(starts);
    letGoIfLarge(place);
    return coverage;
}

std::vector<QPointF> toDevice(const QTransform& world, std::span<const Vec2> points) {
    std::vector<QPointF> device;
    device.reserve(points.size());
    for (const Vec2& p : points) {
        step(device.size());
        device.push_back(world.map(QPointF(p.x, p.y)));
    }
    return device;
}

std::shared_ptr<const Coverage> strokeCoverage(const QTransform& world, const QSize& size,
                                               std::span<const Vec2> points, bool closed, double width) {
    const double r = width / 2 * std::sqrt(std::abs(world.determinant()));
    return contourCoverage(strokeOutline(toDevice(world, points), closed, r), size);
}

// The inside of the polygon through `points`, closed whether or not it is, by winding as Qt
// fills a path.
std::shared_ptr<const Coverage> fillCoverage(const QTransform& world, const QSize& size,
                                             std::span<const Vec2> points) {
    Outline outline;
    outline.points = toDevice(world, points);
    outline.close(0);
    return contourCoverage(outline, size);
}

// Qt draws an ellipse as four cubic curves, a quarter each, with control points at this share
// of the radii, and its stroker offsets a curve by its control polygon: each leg moved by the
// pen's radius, the new control points where the moved legs meet, the curve halved while that
// strays too far. Such an offset runs inside the true one between the quarter points (a
// circle's ring is some 7% thinner at 45 degrees); the coverage below builds the same curves
// so that it lands on Qt's pixels.
constexpr double quarterKappa = 0.5522847498;
// How far, as a share of the radius, an offset curve may stray before Qt's stroker halves it.
constexpr double offsetSlack = 0.25;

struct Cubic {
    std::array<QPointF, 4> p;

    QPointF at(double t) const {
        const double s = 1 - t;
        const QPointF a = p[0] * s + p[1] * t;
        const QPointF b = p[1] * s + p[2] * t;
        const QPointF c = p[2] * s + p[3] * t;
        return (a * s + b * t) * s + (b * s + c * t) * t;
    }

    Cubic reversed() const { return {{p[3], p[2], p[1], p[0]}}; }

    std::pair<Cubic, Cubic> halves() const {
        const QPointF a = (p[0] + p[1]) / 2;
        const QPointF b = (p[1] + p[2]) / 2;
        const QPointF c = (p[2] + p[3]) / 2;
        const QPointF ab = (a + b) / 2;
        const QPointF bc = (b + c) / 2;
        const QPointF middle = (ab + bc) / 2;
        return {{{p[0], a, ab, middle}}, {{middle, bc, c, p[3]}}};
    }

    // The control polygon's legs moved `d` to their left and met; legs of no length are left
    // out as Qt leaves them out. Empty when every control point is the same.
    std::optional<Cubic> movedLegs(double d) const {
        std::array<QPointF, 4> at;
        std::array<int, 4> of{};
        int count = 0;
        auto same = [](double a, double b) { return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b)); };
        for (std::size_t i = 0; i < 4; ++i) {
            const QPointF& last = at[std::size_t(std::max(count - 1, 0))];
            if (count == 0 || !same(p[i].x(), last.x()) || !same(p[i].y(), last.y())) {
                at[std::size_t(count++)] = p[i];
            }
            of[i] = count - 1;
        }
        if (count < 2) {
            return std::nullopt;
        }
        auto normal = [](const QPointF& from, const QPointF& to) {
            const QPointF v = to - from;
            return QPointF(-v.y(), v.x()) / std::hypot(v.x(), v.y());
        };
        std::array<QPointF, 4> moved;
        QPointF before = normal(at[0], at[1]);
        moved[0] = at[0] + before * d;
        for (int i = 1; i + 1 < count; ++i) {
            const QPointF after = normal(at[std::size_t(i)], at[std::size_t(i + 1)]);
            const double meet = 1 + before.x() * after.x() + before.y() * after.y();
            const QPointF shift = std::abs(meet) < 1e-12 ? before * d : (before + after) * (d / meet);
            moved[std::size_t(i)] = at[std::size_t(i)] + shift;
            before = after;
        }
        moved[std::size_t(count - 1)] = at[std::size_t(count - 1)] + before * d;
        Cubic result;
        for (std::size_t i = 0; i < 4; ++i) {
            result.p[i] = moved[std::size_t(of[i])];
        }
        return result;
    }

    // Whether `moved`, this curve's offset by `d`, keeps d from it at a quarter, half and three
    // quarters of the way, along the curve's normal there, to within the slack.
    bool keepsOffset(const Cubic& moved, double d) const {
        for (const double t : {0.25, 0.5, 0.75}) {
            const QPointF a = at(t);
            const QPointF b = moved.at(t);
            const QPointF gap = a - b;
            if (std::abs(gap.x() * gap.x() + gap.y() * gap.y() - d * d) > offsetSlack * d * d) {
                return false;
            }
            // The normal as Qt's stroker takes it, measured with its Manhattan length.
            const double s = 1 - t;
            const QPointF n = QPointF(p[1].y() - p[0].y(), p[0].x() - p[1].x()) * (s * s) +
                              QPointF(p[2].y() - p[1].y(), p[1].x() - p[2].x()) * (t * s) +
                              QPointF(p[3].y() - p[2].y(), p[2].x() - p[3].x()) * (t * t);
            const double manhattan = std::abs(n.x()) + std::abs(n.y());
            const double across = std::abs(n.x() * gap.y() - n.y() * gap.x());
            if (manhattan != 0 && across / manhattan > offsetSlack * std::abs(d)) {
                return false;
            }
        }
        return true;
    }

    // Appends the curve as chords, halving it as Qt's outline mapper does until its control
    // points lie within `tolerance` of the chord, summed; pieces under a unit long are judged
    // by how far the control points lie from the start. The first point is the curve's start,
    // and its end is left to the curve that follows.
    void flatten(double tolerance, std::vector<QPointF>& points) const {
        std::array<Cubic, 10> stack;
        std::array<int, 10> levels{};
        stack[0] = *this;
        levels[0] = 9;
        int top = 0;
        points.push_back(p[0]);
        while (top >= 0) {
            const Cubic& c = stack[std::size_t(top)];
            const QPointF chord = c.p[3] - c.p[0];
            double length = std::abs(chord.x()) + std::abs(chord.y());
            double off = 0;
            if (length > 1) {
                const QPointF a = c.p[0] - c.p[1];
                const QPointF b = c.p[0] - c.p[2];
                off = std::abs(chord.x() * a.y() - chord.y() * a.x()) +
                      std::abs(chord.x() * b.y() - chord.y() * b.x());
            } else {
                const QPointF a = c.p[0] - c.p[1];
                const QPointF b = c.p[0] - c.p[2];
                off = std::abs(a.x()) + std::abs(a.y()) + std::abs(b.x()) + std::abs(b.y());
                length = 1;
            }
            if (off < tolerance * length || levels[std::size_t(top)] == 0) {
                if (top > 0) {
                    points.push_back(c.p[3]);
                }
                --top;
            } else {
                auto [first, second] = c.halves();
                const int level = levels[std::size_t(top)] - 1;
                stack[std::size_t(top)] = second;
                stack[std::size_t(top + 1)] = first;
                levels[std::size_t(top)] = level;
                levels[std::size_t(top + 1)] = level;
                ++top;
            }
        }
    }

    // The curve `d` to its left as the pieces of Qt's offset.
    void offset(double d, std::vector<Cubic>& pieces, int depth = 0) const {
        const std::optional<Cubic> moved = movedLegs(d);
        if (!moved) {
            return;
        }
        if (depth < 5 && !keepsOffset(*moved, d)) {
            const auto [first, second] = halves();
            first.offset(d, pieces, depth + 1);
            second.offset(d, pieces, depth + 1);
            return;
        }
        pieces.push_back(*moved);
    }
};

// The four quarters of the ellipse in `rect`.
std::array<Cubic, 4> ellipseCurves(const QRectF& rect) {
    const QPointF c = rect.center();
    const double a = rect.width() / 2;
    const double b = rect.height() / 2;
    const double k = quarterKappa;
    // The first quarter of the unit circle, (1, 0) to (0, 1); the others are it turned.
    std::array<QPointF, 4> unit{QPointF(1, 0), QPointF(1, k), QPointF(k, 1), QPointF(0, 1)};
    std::array<Cubic, 4> curves;
    for (Cubic& curve : curves) {
        for (std::size_t i = 0; i < 4; ++i) {
            curve.p[i] = QPointF(c.x() + a * unit[i].x(), c.y() + b * unit[i].y());
            unit[i] = QPointF(-unit[i].y(), unit[i].x());
        }
    }
    return curves;
}

// The coverage of the ellipse in `rect` as Qt draws it: its inside when `width` is zero, else
// the ring between the curve's offsets by the pen's radius, one to the left of the way round
// and the other to the left of the way back, so that winding leaves the middle empty. Where
// the curve bends tighter than the radius the second offset loops back on itself as Qt's
// does, and winding fills the loop.
std::shared_ptr<const Coverage> ellipseCoverage(const QTransform& world, const QSize& size, const QRectF& rect,
                                                double width) {
    // Qt offsets and flattens in the painter's coordinates, to a quarter of a device pixel.
    const double tolerance = 0.25 / std::sqrt(std::abs(world.determinant()));
    const std::array<Cubic, 4> curves = ellipseCurves(rect);
    Outline outline;
    if (width > 0) {
        thread_local std::vector<Cubic> pieces;
        pieces.clear();
        for (const Cubic& quarter : curves) {
            quarter.offset(width / 2, pieces);
        }
        const std::size_t forward = pieces.size();
        for (auto quarter = curves.rbegin(); quarter != curves.rend(); ++quarter) {
            quarter->reversed().offset(width / 2, pieces);
        }
        auto contour = [&](std::size_t from, std::size_t to) {
            const std::size_t first = outline.points.size();
            for (std::size_t i = from; i < to; ++i) {
                pieces[i].flatten(tolerance, outline.points);
            }
            for (std::size_t i = first; i < outline.points.size(); ++i) {
                outline.points[i] = world.map(outline.points[i]);
            }
            outline.close(first);
        };
        contour(0, forward);
        contour(forward, pieces.size());
    } else {
        for (const Cubic& quarter : curves) {
            quarter.flatten(tolerance, outline.points);
        }
        for (QPointF& p : outline.points) {
            p = world.map(p);
        }
        outline.close(0);
    }
    return contourCoverage(outline, size);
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

#if defined(__SSE2__)
// byteMul in each 16-bit lane: the same products and the same rounding, eight channels at once.
inline __m128i byteMul16(__m128i x, __m128i a) {
    const __m128i t = _mm_mullo_epi16(x, a);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), _mm_set1_epi16(0x80)), 8);
}

// Two pixels (16-bit lanes) under a colour already scaled by their coverage.
inline __m128i over16(__m128i under, __m128i c) {
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xff), 0xff);
    return _mm_add_epi16(c, byteMul16(under, _mm_sub_epi16(_mm_set1_epi16(255), alpha)));
}
#endif

// One pixel: the colour at coverage a over what lies under it. A full cover of an opaque colour
// gives the colour itself, as the engine writes it, and so does this sum.
inline uint blendPixel(uint under, uint color, uint a) {
    const uint c = byteMul(color, a);
    return c + byteMul(under, qAlpha(~c));
}

void blendRun(QRgb* line, int length, const uchar* values, QRgb color) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i color16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(color)), zero);
    for (; i + 4 <= length; i += 4) {
        std::uint32_t four;
        std::memcpy(&four, values + i, 4);
        __m128i a = _mm_cvtsi32_si128(int(four));
        a = _mm_unpacklo_epi8(a, a);
        a = _mm_unpacklo_epi16(a, a);
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        const __m128i low = over16(_mm_unpacklo_epi8(under, zero), byteMul16(color16, _mm_unpacklo_epi8(a, zero)));
        const __m128i high = over16(_mm_unpackhi_epi8(under, zero), byteMul16(color16, _mm_unpackhi_epi8(a, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < length; ++i) {
        line[i] = blendPixel(line[i], color, values[i]);
    }
}

void fillRun(QRgb* line, int length, uint a, QRgb color) {
    const uint c = byteMul(color, a);
    int i = 0;
    if (qAlpha(c) == 255) {
#if defined(__SSE2__)
        // The boxes of text are large and opaque: four pixels a store.
        const __m128i four = _mm_set1_epi32(int(c));
        for (; i + 4 <= length; i += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), four);
        }
#endif
        std::fill_n(line + i, length - i, c);
        return;
    }
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i c16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(c)), zero);
    for (; i + 4 <= length; i += 4) {
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        const __m128i low = over16(_mm_unpacklo_epi8(under, zero), c16);
        const __m128i high = over16(_mm_unpackhi_epi8(under, zero), c16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(line + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < length; ++i) {
        line[i] = c + byteMul(line[i], qAlpha(~c));
    }
}

void blendCoverage(QImage& image, const Coverage& coverage, QRgb color) {
    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    for (const Coverage::Run& run : coverage.runs) {
        auto* line = reinterpret_cast<QRgb*>(bits + run.y * bytesPerLine) + run.x;
        if (run.level != 0) {
            fillRun(line, run.length, uint(run.level), color);
        } else {
            blendRun(line, run.length, coverage.values.data() + run.offset, color);
        }
    }
}

// What the engine blends for `color` under the painter's opacity: one fully covered pixel.
QRgb engineColor(const QPainter& painter, const QColor& color) {
    struct Entry {
        QRgba64 color;
        double opacity = -1;
        QRgb engine = 0;
    };
    // A markup's stroke, fill and text colours take turns, so a few are kept.
    thread_local std::array<Entry, 8> kept;
    thread_local std::size_t next = 0;
    for (const Entry& entry : kept) {
        if (entry.color == color.rgba64() && entry.opacity == painter.opacity()) {
            return entry.engine;
        }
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
    Entry& entry = kept[next];
    next = (next + 1) % kept.size();
    entry = {color.rgba64(), painter.opacity(), reinterpret_cast<const QRgb*>(pixel.constBits())[0]};
    return entry.engine;
}

// What a coverage was made from, with its hash worked out once: the bytes hold every point, and
// a new coverage is looked for, inserted and at last dropped by the same key.
struct CoverageKey {
    QByteArray bytes;
    std::size_t hash = 0;

    bool operator==(const CoverageKey& other) const { return hash == other.hash && bytes == other.bytes; }
};

struct CoverageKeyHash {
    std::size_t operator()(const CoverageKey& key) const { return key.hash; }
};

// Coverage kept by what it was made from, the least recently used dropped past the budget.
class CoverageCache {
public:
    std::shared_ptr<const Coverage> find(const CoverageKey& key) {
        const QMutexLocker lock(&m_mutex);
        const auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            return nullptr;
        }
        m_order.splice(m_order.begin(), m_order, it->second.place);
        return it->second.coverage;
    }

    void insert(const CoverageKey& key, std::shared_ptr<const Coverage> coverage) {
        const QMutexLocker lock(&m_mutex);
        const qsizetype bytes = coverage->bytes() + key.bytes.size();
        if (bytes > coverageBudgetBytes / 4) {
            return;
        }
        // One look-up for both the test and the insertion.
        const auto [it, inserted] = m_entries.try_emplace(key, Entry{std::move(coverage), bytes, {}});
        if (!inserted) {
            return;
        }
        m_order.push_front(key);
        it->second.place = m_order.begin();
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
        std::list<CoverageKey>::iterator place;
    };
    QMutex m_mutex;
    std::list<CoverageKey> m_order;
    std::unordered_map<CoverageKey, Entry, CoverageKeyHash> m_entries;
    qsizetype m_bytes = 0;
};

CoverageCache& coverageCache() {
    static CoverageCache cache;
    return cache;
}

// `shape` tells apart what the points stand for: an open path, a closed one or an ellipse's box.
enum class Shape { open, closed, ellipse, rectangle };

CoverageKey coverageKey(const QTransform& world, const QSize& size, std::span<const Vec2> points, Shape shape,
                        double width) {
    const double head[] = {world.m11(), world.m12(), world.m21(), world.m22(), world.dx(), world.dy(),
                           double(size.width()), double(size.height()), width, double(shape)};
    QByteArray key;
    key.reserve(qsizetype(sizeof head + points.size_bytes()));
    key.append(reinterpret_cast<const char*>(head), sizeof head);
    // A long path's copy takes a while where fresh memory is slow to come: in stretches, with a
    // look at the flag after each.
    constexpr std::size_t stretch = stepsBetweenChecks * 16;
    for (std::size_t i = 0; i < points.size(); i += stretch) {
        const std::span<const Vec2> part = points.subspan(i, std::min(points.size() - i, stretch));
        key.append(reinterpret_cast<const char*>(part.data()), qsizetype(part.size_bytes()));
        stopIfCancelled();
    }
    const std::size_t hash = qHash(key);
    return {std::move(key), hash};
}

bool nearTheImage(const QTransform& world, std::span<const Vec2> points) {
    for (const Vec2& p : points) {
        const QPointF d = world.map(QPointF(p.x, p.y));
        if (!(std::abs(d.x()) <= farOff) || !(std::abs(d.y()) <= farOff)) {
            return false;
        }
    }
    return true;
}

// The kept coverage for `key`, made by `make` and kept when there is none.
template <typename Make>
std::shared_ptr<const Coverage> cachedCoverage(const CoverageKey& key, const Make& make) {
    std::shared_ptr<const Coverage> coverage = coverageCache().find(key);
    if (!coverage) {
        coverage = make();
        coverageCache().insert(key, coverage);
    }
    return coverage;
}

// The coverage of a stroke `width` wide, or of the polygon's inside for a width of zero.
std::shared_ptr<const Coverage> keptCoverage(const QTransform& world, const QSize& size,
                                             std::span<const Vec2> points, bool closed, double width) {
    return cachedCoverage(coverageKey(world, size, points, closed ? Shape::closed : Shape::open, width), [&] {
        return width > 0 ? strokeCoverage(world, size, points, closed, width) : fillCoverage(world, size, points);
    });
}


// A rectangle's corners in the order QPainter::drawRect takes them.
std::array<Vec2, 4> cornersOf(const QRectF& r) {
    return {Vec2{r.left(), r.top()}, Vec2{r.right(), r.top()}, Vec2{r.right(), r.bottom()}, Vec2{r.left(), r.bottom()}};
}

// Twice the signed area of the contour.
double signedArea(const Outline& outline, const Outline::Contour& contour) {
    const QPointF* p = outline.points.data() + contour.first;
    double area = 0;
    for (std::size_t i = 0; i < contour.count; ++i) {
        const QPointF& to = p[i + 1 == contour.count ? 0 : i + 1];
        area += p[i].x() * to.y() - to.x() * p[i].y();
    }
    return area;
}

// The coverage of the outline of `r` stroked `width` wide as QPainter::drawRect strokes it. Qt's
// stroker takes the round join after the first side the long way round (its turn is measured
// between angles in [0, 360)): besides the corner's quarter circle it winds the half disc across
// the second side's end once more, which the rasteriser counts twice in the pixels on that
// side's edges. The same half disc is added here, so those pixels match too.
std::shared_ptr<const Coverage> rectangleCoverage(const QTransform& world, const QSize& size,
                                                  std::span<const Vec2, 4> corners, double width) {
    const double r = width / 2 * std::sqrt(std::abs(world.determinant()));
    Outline outline = strokeOutline(toDevice(world, corners), true, r);
    if (outline.contours.empty()) {
        return contourCoverage(outline, size);
    }
    const Outline::Contour outer = *std::max_element(
        outline.contours.begin(), outline.contours.end(), [&](const Outline::Contour& a, const Outline::Contour& b) {
            return std::abs(signedArea(outline, a)) < std::abs(signedArea(outline, b));
        });
    // In the rectangle's own space: the corner after the first side, and the second side's way.
    const Vec2 corner = corners[1];
    const Vec2 along = corners[2] - corners[1];
    const double length = std::hypot(along.x, along.y);
    if (!(length > 0)) {
        return contourCoverage(outline, size);
    }
    const QPointF u(along.x / length, along.y / length);
    const std::size_t first = outline.points.size();
    // From across the side on one hand, round its end, to across it on the other, and back.
    const QPointF across(u.y(), -u.x());
    const double half = width / 2;
    constexpr int steps = 16;
    for (int k = 0; k <= steps; ++k) {
        const double a = std::numbers::pi * k / steps;
        const QPointF d = across * std::cos(a) + u * std::sin(a);
        outline.points.push_back(world.map(QPointF(corner.x, corner.y) + d * half));
    }
    outline.close(first);
    if (outline.contours.back().first == first &&
        (signedArea(outline, outline.contours.back()) > 0) != (signedArea(outline, outer) > 0)) {
        std::reverse(outline.points.begin() + std::ptrdiff_t(first), outline.points.end());
    }
    return contourCoverage(outline, size);
}

} // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag) : m_previous(cancelFlag) {
    cancelFlag = flag;
}

CancelScope::~CancelScope() {
    cancelFlag = m_previous;
}

QPainterPath windingPath(std::span<const Vec2> points, bool closed) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (points.empty()) {
        return path;
    }
    // Grown point by point, a cloud's tens of thousands of points were copied over and over.
    path.reserve(qsizetype(points.size()) + 1);
    path.moveTo(points.front().x, points.front().y);
    for (size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i].x, points[i].y);
    }
    if (closed) {
        path.closeSubpath();
    }
    return path;
}

void strokeWindingPath(QPainter& painter, std::span<const Vec2> points, bool closed, const QPen& pen) {
    // Qt strokes a path as one: a piece of this many segments takes a moment at any zoom.
    constexpr std::size_t pieceSegments = 2048;
    // Pieces of a see-through or dashed pen would show where they overlap or restart.
    const bool inPieces = points.size() > pieceSegments + 1 && pen.style() == Qt::SolidLine &&
                          pen.capStyle() == Qt::RoundCap && pen.joinStyle() == Qt::RoundJoin &&
                          pen.color().alpha() == 255 && pen.brush().style() == Qt::SolidPattern &&
                          painter.opacity() >= 1 && !pen.isCosmetic();
    if (!inPieces) {
        painter.strokePath(windingPath(points, closed), pen);
        return;
    }
    // A piece also ends where its segments reach this far on the device: long ones take long.
    constexpr double pieceLength = 50000;
    const QTransform world = painter.combinedTransform();
    std::size_t first = 0;
    while (first + 1 < points.size()) {
        stopIfCancelled();
        std::size_t end = first + 1;
        double length = 0;
        QPointF from = world.map(QPointF(points[first].x, points[first].y));
        for (; end < points.size() && end - first <= pieceSegments && length < pieceLength; ++end) {
            const QPointF to = world.map(QPointF(points[end].x, points[end].y));
            length += std::hypot(to.x() - from.x(), to.y() - from.y());
            from = to;
        }
        painter.strokePath(windingPath(points.subspan(first, end - first), false), pen);
        first = end - 1;
    }
    if (closed) {
        const Vec2 closing[] = {points.back(), points.front()};
        painter.strokePath(windingPath(closing, false), pen);
    }
}

bool strokeCoversImage(const QPainter& painter, std::span<const Vec2> points, const QPen& pen) {
    const QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || points.empty() || pen.style() != Qt::SolidLine ||
        pen.joinStyle() != Qt::RoundJoin || pen.capStyle() != Qt::RoundCap) {
        return false;
    }
    const QTransform world = painter.combinedTransform();
    if (world.type() == QTransform::TxProject) {
        return false;
    }
    // The disc's smallest radius on the device: half the width times the transform's smallest
    // singular value.
    double scale = 1;
    if (!pen.isCosmetic()) {
        const double squares = world.m11() * world.m11() + world.m12() * world.m12() + world.m21() * world.m21() +
                               world.m22() * world.m22();
        const double det = world.m11() * world.m22() - world.m12() * world.m21();
        const double spread = std::sqrt(std::max(squares * squares - 4 * det * det, 0.0));
        // The largest one has no cancellation; their product is |det|.
        const double largest = std::sqrt((squares + spread) / 2);
        scale = largest > 0 ? std::abs(det) / largest : 0;
    }
    const double radius = pen.widthF() / 2 * scale;
    const QPointF centre = world.map(QPointF(points.front().x, points.front().y));
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y())) {
        return false;
    }
    const double dx = std::max(std::abs(centre.x()), std::abs(device->width() - centre.x()));
    const double dy = std::max(std::abs(centre.y()), std::abs(device->height() - centre.y()));
    // A pixel to spare for anti-aliasing.
    return radius > std::hypot(dx, dy) + 1;
}

void coverImage(QPainter& painter, const QBrush& brush) {
    const QPaintDevice* device = painter.device();
    if (!device) {
        return;
    }
    painter.save();
    painter.resetTransform();
    painter.fillRect(QRectF(0, 0, device->width(), device->height()), brush);
    painter.restore();
}

ImageFit fitToImage(const QPainter& painter, std::span<const Vec2> points, const std::optional<QPen>& pen,
                    std::vector<Vec2>& kept) {
    // Fewer points than this cost Qt little wherever they are.
    constexpr std::size_t fewPoints = 16;
    const QPaintDevice* device = painter.device();
    const QTransform world = painter.combinedTransform();
    // Only an image is known to show nothing outside its pixels (a picture or a printer grows).
    if (!device || device->devType() != QInternal::Image || points.size() < fewPoints ||
        world.type() == QTransform::TxProject) {
        return ImageFit::whole;
    }
    const bool stroked = pen && pen->style() != Qt::NoPen;
    if (stroked && pen->style() != Qt::SolidLine) {
        return ImageFit::whole;
    }
    // How far beyond its points the pen may draw on the device, bounded from above: half the
    // width stretched by the transform's largest scale, by mitres or square caps, and a pixel of
    // anti-aliasing.
    double reach = 1;
    if (stroked) {
        const double scale = pen->isCosmetic() ? 1
                                               : std::sqrt(world.m11() * world.m11() + world.m12() * world.m12() +
                                                           world.m21() * world.m21() + world.m22() * world.m22());
        const bool mitred = pen->joinStyle() == Qt::MiterJoin || pen->joinStyle() == Qt::SvgMiterJoin;
        const double stretch = std::max(std::numbers::sqrt2, mitred ? pen->miterLimit() : 1.0);
        reach += std::max(pen->widthF(), 1.0) / 2 * scale * stretch;
    }
    if (!std::isfinite(reach)) {
        return ImageFit::whole;
    }
    const double width = device->width();
    const double height = device->height();
    // The sides of the image a point lies beyond, one bit each; -1 for no point at all.
    const auto sidesOf = [&](const Vec2& p) {
        const QPointF d = world.map(QPointF(p.x, p.y));
        if (!std::isfinite(d.x()) || !std::isfinite(d.y())) {
            return -1;
        }
        return int(d.x() < -reach) | int(d.x() > width + reach) << 1 | int(d.y() < -reach) << 2 |
               int(d.y() > height + reach) << 3;
    };
    std::vector<int> sides(points.size());
    int everywhere = 15;
    for (std::size_t i = 0; i < points.size(); ++i) {
        step(i);
        sides[i] = sidesOf(points[i]);
        if (sides[i] < 0) {
            return ImageFit::whole;
        }
        everywhere &= sides[i];
    }
    if (everywhere != 0) {
        return ImageFit::none;
    }
    kept.clear();
    kept.reserve(points.size());
    kept.push_back(points.front());
    int last = sides.front();
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        if ((last & sides[i] & sides[i + 1]) == 0) {
            kept.push_back(points[i]);
            last = sides[i];
        }
    }
    kept.push_back(points.back());
    return kept.size() < points.size() ? ImageFit::trimmed : ImageFit::whole;
}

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
        pen.isCosmetic() || !(pen.widthF() > 0) || !keepsCircles(painter.worldTransform())) {
        return nullptr;
    }
    return coverageTarget(painter);
}

void strokeByCoverage(QPainter& painter, QImage& image, std::span<const Vec2> points, bool closed, const QPen& pen) {
    const QTransform world = painter.worldTransform();
    // Under two pixels wide Qt's rasteriser thins the stroke in ways not worth copying, and such
    // strokes cover few pixels; absurd widths are Qt's to clip.
    const double deviceWidth = pen.widthF() * std::sqrt(std::abs(world.determinant()));
    if (!(deviceWidth >= 2 && deviceWidth <= farOff) || !nearTheImage(world, points)) {
        strokeWindingPath(painter, points, closed, pen);
        return;
    }
    const auto coverage = keptCoverage(world, image.size(), points, closed, pen.widthF());
    if (!coverage->runs.empty()) {
        blendCoverage(image, *coverage, engineColor(painter, pen.color()));
    }
}

// Fills the polygon as Qt fills a path by winding, through the same coverage as strokes, when
// the painter draws into an image; returns false, having drawn nothing, when it does not. Qt
// hands fills of more than a few dozen rows to its global thread pool and waits for them,
// which costs more than the fill itself for shapes of markup size.
bool fillByCoverage(QPainter& painter, std::span<const Vec2> points, const QColor& c) {
    QImage* image = coverageTarget(painter);
    const QTransform world = painter.worldTransform();
    if (!image || !nearTheImage(world, points)) {
        return false;
    }
    const auto coverage = keptCoverage(world, image->size(), points, true, 0);
    if (!coverage->runs.empty()) {
        blendCoverage(*image, *coverage, engineColor(painter, c));
    }
    return true;
}

// The ellipse in `box` filled with `fill` under `pen`, either of them absent, as
// QPainter::drawEllipse draws it: through the edge coverage where strokes and fills go there
// (Qt hands tall ellipses to its thread pool and waits, and strokes them at length), by Qt
// otherwise.
void drawEllipse(QPainter& painter, const QRectF& box, const std::optional<QColor>& fill,
                 const std::optional<QPen>& pen) {
    const QRectF rect = box.normalized();
    const QTransform world = painter.worldTransform();
    const Vec2 span[] = {{rect.left(), rect.top()}, {rect.right(), rect.bottom()}};
    const double deviceWidth = pen ? pen->widthF() * std::sqrt(std::abs(world.determinant())) : 0;
    QImage* image = coverageTarget(painter);
    const bool drawable = image && rect.width() > 0 && rect.height() > 0 && nearTheImage(world, span);
    const bool ownFill = drawable && fill;
    const bool ownStroke = drawable && pen && strokeTarget(painter, *pen) && deviceWidth >= 2 && deviceWidth <= farOff;
    auto kept = [&](double width) {
        return cachedCoverage(coverageKey(world, image->size(), span, Shape::ellipse, width),
                              [&] { return ellipseCoverage(world, image->size(), rect, width); });
    };
    auto blend = [&](double width, const QColor& c) {
        const auto coverage = kept(width);
        if (!coverage->runs.empty()) {
            blendCoverage(*image, *coverage, engineColor(painter, c));
        }
    };
    if (fill) {
        if (ownFill) {
            blend(0, *fill);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(*fill);
            painter.drawEllipse(rect);
        }
    }
    if (pen) {
        if (ownStroke) {
            blend(pen->widthF(), pen->color());
        } else {
            painter.setPen(*pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(rect);
        }
    }
}

// The outline of `r` as QPainter::drawRect strokes it with `pen`. Qt hands the blend of any
// outline more than a few dozen rows tall to its thread pool and waits for it, which costs more
// than the outline itself; so a solid one goes through the edge coverage when Qt would fill its
// outline, from just over a pixel wide. Qt draws a pixel or less as a hairline of its own.
void strokeRect(QPainter& painter, const QRectF& r, const QPen& pen) {
    const std::array<Vec2, 4> corners = cornersOf(r);
    const QTransform world = painter.worldTransform();
    const double deviceWidth = pen.widthF() * std::sqrt(std::abs(world.determinant()));
    QImage* image = strokeTarget(painter, pen);
    if (!image || r.width() <= 0 || r.height() <= 0 || !(deviceWidth > 1 + 1e-9 && deviceWidth <= farOff) ||
        !nearTheImage(world, corners)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(pen);
        painter.drawRect(r);
        return;
    }
    const std::shared_ptr<const Coverage> coverage =
        cachedCoverage(coverageKey(world, image->size(), corners, Shape::rectangle, pen.widthF()),
                       [&] { return rectangleCoverage(world, image->size(), corners, pen.widthF()); });
    if (!coverage->runs.empty()) {
        blendCoverage(*image, *coverage, engineColor(painter, pen.color()));
    }
}

void fillRect(QPainter& painter, const QRectF& r, const QColor& c) {
    const std::array<Vec2, 4> corners = cornersOf(r);
    if (!fillByCoverage(painter, corners, c)) {
        painter.fillRect(r, c);
    }
}

} // namespace kestrin::EdgeCoverage
