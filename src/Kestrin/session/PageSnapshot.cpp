/*
 * Maps the region through the page transform, picks a resolution within the size limits, and has
 * the page drawn into that pixel rectangle. The markups are then painted over it with a transform
 * built from the same scale and origin, so both layers line up.
 */
#include "session/PageSnapshot.h"

#include "annotations/MarkupDrawing.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace kestrin::PageSnapshot {

namespace {

// Pixel coordinates must stay well inside int, whatever a stray region says.
constexpr double kMaxCoordinate = 1 << 29;

} // namespace

QImage render(const PdfPage& page, const ostrel::Rect2& region, const QSet<int>& skipped,
              const QList<ostrel::Markup>& markups, const std::optional<ostrel::PageScale>& scale) {
    const QRectF user(region.x, region.y, std::max(1.0, region.width), std::max(1.0, region.height));
    const QTransform toDevice = page.transform();
    // Quarter turns only, so the mapped bounds are the region itself.
    const QRectF device = toDevice.mapRect(user);
    if (!std::isfinite(device.x()) || !std::isfinite(device.y()) || !std::isfinite(device.width()) ||
        !std::isfinite(device.height()) || device.width() <= 0 || device.height() <= 0) {
        return {};
    }

    // The smallest limit wins: for 20,000 by 20,000 points both the side and the area limit give
    // 0.8192, so the image is 16384 pixels a side.
    const double pixelsPerPoint =
        std::min({kPixelsPerPoint, kMaxSide / device.width(), kMaxSide / device.height(),
                  std::sqrt(double(kMaxPixels) / device.width() / device.height())});
    const int width = std::clamp(int(std::lround(device.width() * pixelsPerPoint)), 1, kMaxSide);
    int height = std::clamp(int(std::lround(device.height() * pixelsPerPoint)), 1, kMaxSide);
    // Rounding the sides can push their product just over kMaxPixels, so the height is cut to fit;
    // width is at least 1 here.
    height = int(std::min<qint64>(height, kMaxPixels / width));
    const double originX = std::round(device.x() * pixelsPerPoint);
    const double originY = std::round(device.y() * pixelsPerPoint);
    if (std::abs(originX) > kMaxCoordinate || std::abs(originY) > kMaxCoordinate) {
        return {};
    }
    const QRect pixels(int(originX), int(originY), width, height);

    QImage image = page.render(pixelsPerPoint, pixels, skipped);
    if (image.isNull()) {
        // A page MuPDF cannot draw still shows its markups.
        image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return {};
        }
        image.fill(Qt::white);
    }
    {
        QPainter painter(&image);
        // Qt applies the left factor first: page to device, then scale, then the shift that puts
        // the region's corner at pixel 0, 0.
        painter.setTransform(toDevice * QTransform::fromScale(pixelsPerPoint, pixelsPerPoint) *
                             QTransform::fromTranslate(-originX, -originY));
        for (const ostrel::Markup& markup : markups) {
            MarkupDrawing::draw(markup, scale, painter);
        }
    }
    // Set only after painting, because QPainter would otherwise scale its drawing by the ratio as
    // well.
    image.setDevicePixelRatio(pixelsPerPoint);
    return image;
}

} // namespace kestrin::PageSnapshot
