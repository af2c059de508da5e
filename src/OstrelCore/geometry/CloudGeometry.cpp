/*
 * Turns polygons, rects and ellipses into cloud outlines, given as points sampled along half
 * circles. Each shape is reduced to a polygon and the intensity to a chord length. Both then go to
 * scalloped, which divides the edges into equal chords and bulges each away from the centroid, or
 * towards it when inverted. The nearest-point search works on a finished point list and treats it
 * as closed.
 */
#include "geometry/CloudGeometry.h"

#include "geometry/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ostrel::CloudGeometry {

namespace {

constexpr int samplesPerScallop = 7;
constexpr int ellipseSamples = 48;

} // namespace

double chord(double intensity) {
    // Intensities above 2 count as 2, which makes the span preferredChord itself. Below 0.25, or
    // for NaN, the span is 2.25, which the final minimum lifts to 8.
    const double c = std::min(intensity, 2.0);
    double span = c * 0.5 * preferredChord;
    if (!(intensity >= 0.25))
        span = 2.25;
    return std::max(8.0, span);
}

QList<Vec2> scalloped(std::span<const Vec2> points, double chord, bool inverted, int samples) {
    const size_t n = points.size();
    if (n < 3)
        return QList<Vec2>(points.begin(), points.end());

    const Vec2 g = Geometry::centroid(points);
    const int steps = std::max(samples, 2);
    const double c = std::max(chord, 8.0);

    // Scallops each edge asks for (0: skipped), each at most the cap so their sum is finite.
    std::vector<double> wanted(n, 0.0);
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double length = (points[(i + 1) % n] - points[i]).length();
        // An edge this short has no reliable direction for its normal, and a non-finite one cannot
        // be divided into scallops.
        if (length <= 1e-6 || !std::isfinite(length))
            continue;
        // An edge of 100 with a chord of 16 asks for 6.25, rounded to 6 scallops about 16.7 wide;
        // an edge of 5 still gets one.
        const double k = std::max(std::round(length / c), 1.0);
        if (!std::isfinite(k))
            continue;
        wanted[i] = std::min(k, maxScallops);
        total += wanted[i];
    }
    // Above the cap, all edges shrink by the same share. Each edge in use keeps at least one
    // scallop, so very many edges can still exceed the cap.
    const double share = total > maxScallops ? maxScallops / total : 1.0;
    // Whole, at least 1 and at most the cap, so the conversions below are defined.
    qsizetype outlinePoints = 1;
    for (double& k : wanted) {
        if (k != 0.0 && share < 1.0)
            k = std::max(std::floor(k * share), 1.0);
        // One starting point plus steps points per scallop, as neighbours share an end: 10
        // scallops of 7 steps need 71 points.
        outlinePoints += static_cast<qsizetype>(k) * steps;
    }

    // Sized once and written in place: growing the list edge by edge would copy it over and
    // over, and appending point by point checks its room every time.
    QList<Vec2> out(outlinePoints);
    Vec2* next = out.data();
    // Every scallop is sampled at the same angles.
    std::vector<Vec2> turns(static_cast<size_t>(steps) + 1);
    for (qint64 t = 0; t <= steps; ++t) {
        const double angle = static_cast<double>(t) * std::numbers::pi / steps;
        turns[static_cast<size_t>(t)] = {std::cos(angle), std::sin(angle)};
    }
    for (size_t i = 0; i < n; ++i) {
        if (wanted[i] == 0.0)
            continue;
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % n];
        const Vec2 d = b - a;
        const double length = d.length();
        const double k = wanted[i];
        const int scallops = static_cast<int>(k);

        Vec2 normal = Vec2{d.y, -d.x} / length;
        // Decided for each edge from the centroid, so the points may run in either direction
        // around the shape.
        if (normal.dot(g - (a + d * 0.5)) > 0.0)
            normal = normal * -1.0;
        if (inverted)
            normal = normal * -1.0;

        for (int j = 0; j < scallops; ++j) {
            // k is a double, so j / k is a fraction of the edge; with the integer scallops it
            // would be cut to 0.
            const Vec2 q0 = a + d * (j / k);
            const Vec2 q1 = a + d * ((j + 1) / k);
            const Vec2 m = (q0 + q1) * 0.5;
            const double r = (q0 - q1).length() * 0.5;
            // Only the first scallop writes its start point. Later ones would repeat the previous
            // end and run past the size computed above.
            for (qint64 t = next == out.data() ? 0 : 1; t <= steps; ++t) {
                const Vec2& turn = turns[static_cast<size_t>(t)];
                *next++ = m + (q0 - m) * turn.x + normal * (r * turn.y);
            }
        }
    }
    // Every edge was skipped: no outline at all.
    out.resize(next - out.data());
    return out;
}

QList<Vec2> ellipsePolygon(const Rect2& rect, int samples) {
    const int n = std::max(samples, 12);
    QList<Vec2> out;
    out.reserve(n);
    for (int j = 0; j < n; ++j) {
        const double angle = 2.0 * std::numbers::pi * j / n;
        out.append(Vec2{rect.midX() + std::cos(angle) * rect.width / 2.0,
                        rect.midY() + std::sin(angle) * rect.height / 2.0});
    }
    return out;
}

QList<Vec2> outline(std::span<const Vec2> points, double intensity, bool inverted) {
    return scalloped(points, chord(intensity), inverted, samplesPerScallop);
}

QList<Vec2> outline(const Rect2& rect, double intensity, bool inverted) {
    const std::array<Vec2, 4> corners = rect.corners();
    return outline(std::span<const Vec2>(corners), intensity, inverted);
}

QList<Vec2> ellipseOutline(const Rect2& rect, double intensity, bool inverted) {
    return outline(ellipsePolygon(rect, ellipseSamples), intensity, inverted);
}

Vec2 nearestPoint(std::span<const Vec2> outline, const Vec2& query) {
    const size_t n = outline.size();
    if (n == 0)
        return query;
    if (n == 1)
        return outline[0];
    Vec2 best = outline[0];
    double bestDistance = (outline[0] - query).length();
    // Runs up to n so that the last segment joins the final point to the first: with 4 points, i =
    // 4 covers point 3 to point 0.
    for (size_t i = 1; i <= n; ++i) {
        const Vec2& p = outline[i - 1];
        const Vec2& next = outline[i % n];
        const Vec2 segment = next - p;
        const double lengthSquared = segment.dot(segment);
        Vec2 candidate = p;
        if (!(lengthSquared < 1e-12)) {
            // Clamping keeps the projection on the segment: from (0, 0) to (10, 0), a query at
            // (14, 3) gives 1.4, cut to 1, so the end point is the candidate.
            const double t = std::clamp((query - p).dot(segment) / lengthSquared, 0.0, 1.0);
            candidate = p + segment * t;
        }
        const double distance = (candidate - query).length();
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace ostrel::CloudGeometry
