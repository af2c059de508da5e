#pragma once

#include "geometry/Rect2.h"
#include "geometry/Vec2.h"

#include <QList>

#include <span>

// Revision-cloud outlines: chains of half-circle scallops along a closed base outline.
namespace ostrel::CloudGeometry {

// Scallop chord at the largest intensity, in page points.
inline constexpr double preferredChord = 18.0;
// Scallops of one whole outline, far above any real page (a cloud around a sheet of the
// largest PDF page at the smallest chord has about 7200). Outlines are recomputed on every
// redraw, so a crafted file must not ask for billions of scallops, nor for many edges of
// thousands each: past this, every edge gives up the same share and keeps at least one.
inline constexpr double maxScallops = 10000.0;

// From 8 (intensities below 8/9, and below 0.25 or NaN) up to 18 (intensity 2 and above).
double chord(double intensity);

// The scalloped outline of a closed base polygon. Scallops bulge away from the mean of
// the base points (towards it when `inverted`). The result starts at the first point of
// the first usable edge and repeats its start point at the end. Fewer than 3 base points
// come back unchanged; degenerate and non-finite edges are skipped. At most about
// maxScallops scallops in all (one per edge when there are more edges than that).
QList<Vec2> scalloped(std::span<const Vec2> points, double chord, bool inverted, int samples);

// max(samples, 12) points on the inscribed ellipse, counter-clockwise from the middle of
// the right edge; the first point is not repeated.
QList<Vec2> ellipsePolygon(const Rect2& rect, int samples);

QList<Vec2> outline(std::span<const Vec2> points, double intensity, bool inverted);
// Starts at the rectangle's minimum corner.
QList<Vec2> outline(const Rect2& rect, double intensity, bool inverted);
QList<Vec2> ellipseOutline(const Rect2& rect, double intensity, bool inverted);

// The point of the closed outline nearest to `query`; on a tie the earlier segment wins.
// No points give `query` itself.
Vec2 nearestPoint(std::span<const Vec2> outline, const Vec2& query);

} // namespace ostrel::CloudGeometry
