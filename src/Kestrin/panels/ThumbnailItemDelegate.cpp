#include "panels/ThumbnailItemDelegate.h"

#include "panels/ThumbnailGridView.h"
#include "thumbnails/PageThumbnailStore.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

// Larger frames (a very tall page) are painted with paths each time instead of from a kept image.
constexpr int kMaxKeptPixels = 2048;
constexpr qsizetype kKeptFrameBytes = 8 * 1024 * 1024;
constexpr int kMaxKeptLabels = 4096;
// Qt's raster engine hands a blend of more rows than about this, on a painter clipped to more
// than one rectangle, to its thread pool and waits for it; a thumbnail is copied in bands.
constexpr int kBandRows = 64;

bool whole(double value) { return std::abs(value - std::round(value)) < 1e-6; }

void drawBorder(QPainter& painter, const QRectF& frame, bool selected) {
    // The border lies inside the frame, as a layer's border does.
    const double border = selected ? 2 : 1;
    QPen pen(systemColor(selected ? SystemColor::controlAccent : SystemColor::separator), border);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double half = border / 2;
    painter.drawRoundedRect(frame.adjusted(half, half, -half, -half), 4 - half, 4 - half);
}

// Copies the image as it is, its top left at `at` (a whole device pixel), in bands of rows.
void copyImage(QPainter& painter, const QPointF& at, const QImage& image, double ratio) {
    for (int top = 0; top < image.height(); top += kBandRows) {
        const int rows = std::min(kBandRows, image.height() - top);
        painter.drawImage(QRectF(at.x(), at.y() + top / ratio, image.width() / ratio, rows / ratio), image,
                          QRectF(0, top, image.width(), rows));
    }
}

void fillPixels(QPainter& painter, const QPointF& at, QSize pixels, double ratio, const QColor& colour) {
    for (int top = 0; top < pixels.height(); top += kBandRows) {
        const int rows = std::min(kBandRows, pixels.height() - top);
        painter.fillRect(QRectF(at.x(), at.y() + top / ratio, pixels.width() / ratio, rows / ratio), colour);
    }
}

} // namespace

ThumbnailItemDelegate::ThumbnailItemDelegate(ThumbnailGridView* grid) : QStyledItemDelegate(grid), m_grid(grid) {
    m_overlays.setMaxCost(kKeptFrameBytes);
}

QRectF ThumbnailItemDelegate::frameIn(const QRect& cell, const QSizeF& imageSize) {
    return QRectF(cell.x() + kInsetX, cell.y() + kInsetY, imageSize.width(), imageSize.height());
}

QSize ThumbnailItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const QSizeF image = m_grid->imageSize(index.row());
    return QSize(int(std::ceil(image.width())) + 2 * kInsetX,
                 int(std::ceil(image.height() + ThumbnailGridView::kLabelBand)) + 2 * kInsetY);
}

QImage ThumbnailItemDelegate::frameOverlay(const QSizeF& frameSize, double ratio, bool selected,
                                           const QColor& background) {
    const QSize pixels(int(std::ceil(frameSize.width() * ratio - 1e-6)), int(std::ceil(frameSize.height() * ratio - 1e-6)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(ratio, ratio);
    const QRectF frame(QPointF(0, 0), frameSize);
    // What lies outside the rounded frame, in the grid's background.
    QPainterPath outside;
    outside.addRect(QRectF(QPointF(0, 0), QSizeF(pixels) / ratio));
    outside.addRoundedRect(frame, 4, 4);
    painter.fillPath(outside, background);
    drawBorder(painter, frame, selected);
    return image;
}

const QImage* ThumbnailItemDelegate::keptOverlay(const QSizeF& frameSize, double ratio, bool selected) const {
    const QSize pixels(int(std::ceil(frameSize.width() * ratio - 1e-6)), int(std::ceil(frameSize.height() * ratio - 1e-6)));
    if (pixels.width() > kMaxKeptPixels || pixels.height() > kMaxKeptPixels || ratio <= 0 || ratio > 8) {
        return nullptr;
    }
    const QColor background = systemColor(SystemColor::controlBackground);
    const QRgb colours[] = {background.rgba(), systemColor(SystemColor::separator).rgba(),
                            systemColor(SystemColor::controlAccent).rgba()};
    if (!std::equal(std::begin(colours), std::end(colours), std::begin(m_overlayColours))) {
        m_overlays.clear(); // another appearance
        std::copy(std::begin(colours), std::end(colours), std::begin(m_overlayColours));
    }
    // The frame's size to a hundredth of a pixel: frames of one size share their overlay.
    const QString key = QStringLiteral("%1x%2@%3%4")
                            .arg(std::lround(frameSize.width() * 100))
                            .arg(std::lround(frameSize.height() * 100))
                            .arg(std::lround(ratio * 100))
                            .arg(selected ? QLatin1Char('s') : QLatin1Char('n'));
    if (const QImage* kept = m_overlays.object(key)) {
        return kept;
    }
    QImage overlay = frameOverlay(frameSize, ratio, selected, background);
    if (overlay.isNull()) {
        return nullptr;
    }
    const qsizetype bytes = overlay.sizeInBytes();
    // The least recently painted sizes make room.
    if (!m_overlays.insert(key, new QImage(std::move(overlay)), bytes)) {
        return nullptr;
    }
    return m_overlays.object(key);
}

const QString& ThumbnailItemDelegate::elidedLabel(const QString& text, const QFont& font, int width,
                                                  bool selected) const {
    // Measuring the text is most of an item's painting: each label is elided once per width.
    const QString key = text + QLatin1Char('|') + QString::number(width) + (selected ? u's' : u'n');
    if (auto found = m_labels.constFind(key); found != m_labels.cend()) {
        return *found;
    }
    if (m_labels.size() >= kMaxKeptLabels) {
        m_labels.clear();
    }
    return *m_labels.insert(key, QFontMetrics(font).elidedText(text, Qt::ElideMiddle, width));
}

void ThumbnailItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const int page = index.row();
    const bool selected = page == m_grid->currentPage();
    const QRectF frame = frameIn(option.rect, m_grid->imageSize(page));
    const std::optional<QImage> picture = m_grid->picture(page);
    const double ratio = painter->device()->devicePixelRatioF();
    const bool shownAsIs = picture && picture->size() == PageThumbnailStore::shownSize(frame.size(), ratio);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // On whole device pixels the frame is a few plain copies: its background, the picture as
    // the store made it, and the corners and border kept from the last frame of its size.
    const QTransform device = painter->deviceTransform();
    const QPointF at = device.map(frame.topLeft());
    const QImage* overlay = device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio &&
                                    whole(at.x()) && whole(at.y()) && (shownAsIs || !picture)
                                ? keptOverlay(frame.size(), ratio, selected)
                                : nullptr;
    if (overlay) {
        fillPixels(*painter, frame.topLeft(), overlay->size(), ratio, systemColor(SystemColor::textBackground));
        if (picture) {
            copyImage(*painter, frame.topLeft(), *picture, ratio);
        }
        copyImage(*painter, frame.topLeft(), *overlay, ratio);
    } else {
        QPainterPath rounded;
        rounded.addRoundedRect(frame, 4, 4);
        painter->fillPath(rounded, systemColor(SystemColor::textBackground));
        if (picture) {
            painter->save();
            painter->setClipPath(rounded);
            if (shownAsIs) {
                painter->drawImage(QRectF(frame.topLeft(), QSizeF(picture->size()) / ratio), *picture);
            } else {
                painter->setRenderHint(QPainter::SmoothPixmapTransform);
                painter->drawImage(frame, *picture); // both axes scaled to the frame
            }
            painter->restore();
        }
        drawBorder(*painter, frame, selected);
    }

    const QFont font = systemFont(10, selected ? QFont::DemiBold : QFont::Normal);
    painter->setFont(font);
    painter->setPen(systemColor(selected ? SystemColor::label : SystemColor::secondaryLabel));
    const QRectF label(frame.left(), frame.bottom() + 4, frame.width(), ThumbnailGridView::kLabelBand - 4);
    painter->drawText(label, Qt::AlignHCenter | Qt::AlignVCenter,
                      elidedLabel(index.data(Qt::DisplayRole).toString(), font, int(std::floor(label.width())),
                                  selected));
    painter->restore();
}

} // namespace kestrin
