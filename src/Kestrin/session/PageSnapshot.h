#pragma once

#include "geometry/Rect2.h"
#include "markup/Markup.h"
#include "measure/PageScale.h"
#include "pdf/PdfPage.h"

#include <QImage>
#include <QList>
#include <QSet>

#include <optional>

// The image of a page region that the session copies to the clipboard.
namespace kestrin::PageSnapshot {

inline constexpr double kPixelsPerPoint = 2;
// A drag at zoom 0.1 can span 20,000 points: 6 GB of pixels at 2 per point. Beyond these
// limits the image is scaled down as a whole (its device pixel ratio says by how much).
inline constexpr int kMaxSide = 16384;
inline constexpr qint64 kMaxPixels = qint64(1) << 28;

// The user-space region of the page (at least 1 point a side) as the page is shown: through the
// page transform, so a rotated page comes out the way the user sees it. The page content and
// every visible annotation except the object numbers in `skipped` (ours), then `markups` (the
// page's) on top with MarkupDrawing; white where the region leaves the page. kPixelsPerPoint pixels per
// point unless capped, with the device pixel ratio set to the pixels per point. A null image
// for a region that is not finite.
QImage render(const PdfPage& page, const ostrel::Rect2& region, const QSet<int>& skipped,
              const QList<ostrel::Markup>& markups, const std::optional<ostrel::PageScale>& scale);

} // namespace kestrin::PageSnapshot
