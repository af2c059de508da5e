#pragma once

#include "geometry/Geometry.h"

#include <QColor>
#include <QPainterPath>
#include <QPen>

#include <optional>
#include <span>

class QImage;
class QPainter;
class QRectF;

// Anti-aliased edge coverage: fills and strokes that land on the raster engine's pixels
// without its banded rasteriser or its thread pool. Each call falls back to QPainter where
// the coverage cannot stand in for it (other devices, clips, thin or dashed pens).
namespace kestrin::EdgeCoverage {

// The path through `points` with the winding fill rule, closed when asked.
QPainterPath windingPath(std::span<const ostrel::Vec2> points, bool closed);

// The image under the painter when coverage can be blended into it, else null.
QImage* coverageTarget(const QPainter& painter);
// The image under the painter when a stroke with `pen` can go through coverage, else null.
QImage* strokeTarget(const QPainter& painter, const QPen& pen);

void strokeByCoverage(QPainter& painter, QImage& image, std::span<const ostrel::Vec2> points, bool closed,
                      const QPen& pen);
// Returns false, having drawn nothing, when the painter does not draw into an image.
bool fillByCoverage(QPainter& painter, std::span<const ostrel::Vec2> points, const QColor& c);
void drawEllipse(QPainter& painter, const QRectF& box, const std::optional<QColor>& fill,
                 const std::optional<QPen>& pen);
void strokeRect(QPainter& painter, const QRectF& r, const QPen& pen);
void fillRect(QPainter& painter, const QRectF& r, const QColor& c);

} // namespace kestrin::EdgeCoverage
