#pragma once

#include "geometry/Geometry.h"

#include <QColor>
#include <QPainterPath>
#include <QPen>

#include <atomic>
#include <optional>
#include <span>
#include <vector>

class QImage;
class QPainter;
class QRectF;

// Anti-aliased edge coverage: fills and strokes that land on the raster engine's pixels
// without its banded rasteriser or its thread pool. Each call falls back to QPainter where
// the coverage cannot stand in for it (other devices, clips, thin or dashed pens).
namespace kestrin::EdgeCoverage {

// Thrown out of the long work below when the drawing on this thread is cancelled; it never
// leaves MarkupDrawing, which catches it, and nothing half made is kept.
struct Cancelled {};

// While one lives, long work on this thread (coverage of a path of many points, a Qt stroke of
// one) looks at `flag` every few thousand points and throws Cancelled once it is true.
class CancelScope {
  public:
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

  private:
    const std::atomic<bool>* m_previous;
};

// The path through `points` with the winding fill rule, closed when asked.
QPainterPath windingPath(std::span<const ostrel::Vec2> points, bool closed);
// QPainter::strokePath of that path. A long one with an opaque solid round pen is stroked in
// pieces, between which the cancel flag is read: pieces meet at shared points, whose round caps
// cover what the round join would (the anti-aliased rim there blended twice, a level or two).
void strokeWindingPath(QPainter& painter, std::span<const ostrel::Vec2> points, bool closed, const QPen& pen);

// How much of the path through `points`, filled or stroked with `pen` (when given), can show in
// the image the painter draws into. Qt flattens and clips the whole of a path, which for one
// reaching far off the image costs it time and memory beyond the path's size.
enum class ImageFit {
    whole,   // draw the points as they are
    trimmed, // draw `kept` instead: the same pixels
    none,    // nothing would show
};
// A point goes when it, the point kept before it and the one after it all lie beyond the same
// side of the image with room for the pen: so do the segments through it, their joins and the
// area the change adds or takes away. Dashed pens keep every point, as dashes count along the
// path; so do other devices than images, and paths of a few points. Looks at the cancel flag
// every few thousand points.
ImageFit fitToImage(const QPainter& painter, std::span<const ostrel::Vec2> points, const std::optional<QPen>& pen,
                    std::vector<ostrel::Vec2>& kept);

// Whether a stroke with `pen` through the points paints every pixel of the image the painter
// draws into: its round joins draw a disc about each point, and the first one's reaches every
// corner. Qt strokes such a pen at a cost that grows with its width, which for an absurd width
// stored in a file takes it seconds; coverImage paints the same pixels at once.
bool strokeCoversImage(const QPainter& painter, std::span<const ostrel::Vec2> points, const QPen& pen);
// Paints every pixel of the painter's image (within its clip) with the brush.
void coverImage(QPainter& painter, const QBrush& brush);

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
