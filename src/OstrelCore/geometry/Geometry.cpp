/*
 * Measures, hit-tests and reshapes point lists and rectangles, with every result computed from the
 * arguments alone, so no state is shared and no call order matters. The distance-based hit tests
 * rest on one primitive: project finds the nearest point of a segment, distanceToSegment measures
 * to it, and the polyline and rectangle-edge tests walk their segments with that. The area tests,
 * contains and ellipseHit, work directly on coordinates instead.
 */
#include "geometry/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrel::Geometry {

double polylineLength(std::span<const Vec2> points, bool closed) {
    const size_t n = points.size();
    if (n < 2)
        return 0.0;
    double total = 0.0;
    for (size_t i = 1; i < n; ++i)
        total += points[i - 1].distance(points[i]);
    // With two points the closing segment would retrace the only one and double the length.
    if (closed && n >= 3)
        total += points[n - 1].distance(points[0]);
    return total;
}

double polygonArea(std::span<const Vec2> points) {
    const size_t n = points.size();
    if (n < 3)
        return 0.0;
    // The terms are signed by winding. The unit square (0,0), (1,0), (1,1), (0,1) sums 0 + 1 + 1 +
    // 0 = 2, halved to 1; the reverse order sums to -2, hence the absolute value.
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = points[i];
        const Vec2& b = points[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return 0.5 * std::abs(sum);
}

double angleDegrees(const Vec2& previous, const Vec2& vertex, const Vec2& next) {
    const Vec2 v1 = previous - vertex;
    const Vec2 v2 = next - vertex;
    const double lengths = v1.length() * v2.length();
    // Written as a negated comparison so that a NaN length also ends here.
    if (!(lengths > 1e-9))
        return 0.0;
    // Rounding can push the quotient of parallel rays just past 1 or -1, where acos would return
    // NaN.
    const double cosine = std::clamp(v1.dot(v2) / lengths, -1.0, 1.0);
    return std::acos(cosine) * 180.0 / std::numbers::pi;
}

Vec2 project(const Vec2& p, const Vec2& a, const Vec2& b) {
    const Vec2 ab = b - a;
    const double lengthSquared = ab.dot(ab);
    if (lengthSquared < 1e-12)
        return a;
    // t runs from 0 at a to 1 at b, and clamping keeps the result on the segment. For a = (0,0), b
    // = (10,0) and p = (12,5) it is 120 / 100 = 1.2, clamped to 1, which gives b.
    const double t = std::clamp((p - a).dot(ab) / lengthSquared, 0.0, 1.0);
    return a + ab * t;
}

double distanceToSegment(const Vec2& p, const Vec2& a, const Vec2& b) {
    return p.distance(project(p, a, b));
}

bool pointNearPolyline(const Vec2& p, std::span<const Vec2> points, double tolerance, bool closed) {
    const size_t n = points.size();
    if (n == 0)
        return false;
    if (n == 1)
        return p.distance(points[0]) <= tolerance;
    for (size_t i = 1; i < n; ++i) {
        if (distanceToSegment(p, points[i - 1], points[i]) <= tolerance)
            return true;
    }
    return closed && distanceToSegment(p, points[n - 1], points[0]) <= tolerance;
}

bool contains(const Vec2& p, std::span<const Vec2> polygon) {
    const size_t n = polygon.size();
    if (n < 3)
        return false;
    bool inside = false;
    // j trails i by one and starts at the last point, so the first edge examined is the closing
    // one.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2& pi = polygon[i];
        const Vec2& pj = polygon[j];
        // One end must be strictly above p and the other not. A horizontal edge therefore never
        // counts, and a vertex level with p is not counted twice where the outline passes through
        // it.
        if ((pi.y > p.y) != (pj.y > p.y)) {
            double d = pj.y - pi.y;
            if (d == 0.0)
                d = 1e-12;
            const double crossing = (p.y - pi.y) * (pj.x - pi.x) / d + pi.x;
            if (p.x < crossing)
                inside = !inside;
        }
    }
    return inside;
}

Vec2 snapAngle(const Vec2& from, const Vec2& to, double stepDegrees) {
    const double d = from.distance(to);
    if (d <= 1e-9 || !(stepDegrees > 0.0))
        return to;
    const double theta = std::atan2(to.y - from.y, to.x - from.x);
    const double step = stepDegrees * std::numbers::pi / 180.0;
    // The step count stays a double: a tiny step makes it far too large for an integer.
    const double count = std::round(theta / step);
    // With a step of 45 degrees, a direction of 50 degrees gives 50 / 45 = 1.11, rounded to 1, so
    // it snaps to 45.
    const double snapped = count * step;
    if (!std::isfinite(snapped))
        return to;
    return from + Vec2{std::cos(snapped), std::sin(snapped)} * d;
}

QList<Vec2> simplify(std::span<const Vec2> points, double minDistance) {
    QList<Vec2> kept;
    if (points.empty())
        return kept;
    kept.append(points.front());
    for (const Vec2& p : points.subspan(1)) {
        if (p.distance(kept.back()) >= minDistance)
            kept.append(p);
    }
    // The end point may have been dropped as too close, so the final gap can be shorter than
    // minDistance. Points at 0, 3, 5 and 6 with a minimum of 4 keep 0 and 5, then 6 is added back.
    const Vec2& last = points.back();
    if (kept.back().x != last.x || kept.back().y != last.y)
        kept.append(last);
    return kept;
}

Vec2 centroid(std::span<const Vec2> points) {
    if (points.empty())
        return Vec2::zero;
    Vec2 sum = Vec2::zero;
    for (const Vec2& p : points)
        sum = sum + p;
    return sum / static_cast<double>(points.size());
}

bool ellipseHit(const Vec2& p, const Rect2& rect, double tolerance, bool filled) {
    const double a = rect.width / 2.0;
    const double b = rect.height / 2.0;
    if (!(a > 1e-9) || !(b > 1e-9))
        return false;
    // Dividing by the half-axes maps the ellipse onto the unit circle, so r is 1 on the outline
    // and smaller inside.
    const double r = Vec2{(p.x - rect.midX()) / a, (p.y - rect.midY()) / b}.length();
    if (filled && r <= 1.0)
        return true;
    // The tolerance is scaled by the shorter half-axis. With half-axes 100 and 50 and a tolerance
    // of 5 the band is 0.1, which is 5 points along the short axis and 10 along the long one.
    double band = tolerance / std::min(a, b);
    if (!(band > 0.0))
        band = 0.0;
    return std::abs(r - 1.0) <= band;
}

bool nearRectEdge(const Rect2& rect, const Vec2& p, double tolerance) {
    const std::array<Vec2, 4> corners = rect.corners();
    for (size_t i = 0; i < corners.size(); ++i) {
        if (distanceToSegment(p, corners[i], corners[(i + 1) % corners.size()]) <= tolerance)
            return true;
    }
    return false;
}

QList<Vec2> scale(std::span<const Vec2> points, const Rect2& from, const Rect2& to) {
    QList<Vec2> result;
    result.reserve(static_cast<qsizetype>(points.size()));
    for (const Vec2& p : points) {
        // u and v are fractions of the source extent and are not clamped, so points outside `from`
        // land proportionally outside `to`.
        const double u = from.width == 0.0 ? 0.0 : (p.x - from.x) / from.width;
        const double v = from.height == 0.0 ? 0.0 : (p.y - from.y) / from.height;
        result.append(Vec2{u * to.width + to.x, v * to.height + to.y});
    }
    return result;
}

} // namespace ostrel::Geometry
