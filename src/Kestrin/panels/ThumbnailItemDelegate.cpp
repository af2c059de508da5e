#include "panels/ThumbnailItemDelegate.h"

#include "chrome/SystemColors.h"
#include "chrome/TextStyles.h"
#include "panels/PageThumbnailStore.h"
#include "panels/ThumbnailGridView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrin {

ThumbnailItemDelegate::ThumbnailItemDelegate(ThumbnailGridView* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QRectF ThumbnailItemDelegate::frameIn(const QRect& cell, const QSizeF& imageSize) {
    return QRectF(cell.x() + kInsetX, cell.y() + kInsetY, imageSize.width(), imageSize.height());
}

QSize ThumbnailItemDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const QSizeF image = m_grid->imageSize(index.row());
    return QSize(int(std::ceil(image.width())) + 2 * kInsetX,
                 int(std::ceil(image.height() + ThumbnailGridView::kLabelBand)) + 2 * kInsetY);
}

void ThumbnailItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    const int page = index.row();
    const bool selected = page == m_grid->currentPage();
    const QRectF frame = frameIn(option.rect, m_grid->imageSize(page));

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, 4, 4);
    painter->fillPath(rounded, systemColor(SystemColor::textBackground));
    if (const std::optional<QImage> picture = m_grid->picture(page)) {
        painter->save();
        painter->setClipPath(rounded);
        const double ratio = painter->device()->devicePixelRatioF();
        if (picture->size() == PageThumbnailStore::shownSize(frame.size(), ratio)) {
            // Made at the frame's size in device pixels: a plain copy, no scaling here.
            painter->drawImage(QRectF(frame.topLeft(), QSizeF(picture->size()) / ratio), *picture);
        } else {
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(frame, *picture); // both axes scaled to the frame
        }
        painter->restore();
    }
    // The border lies inside the frame, as a layer's border does.
    const double border = selected ? 2 : 1;
    QPen pen(systemColor(selected ? SystemColor::controlAccent : SystemColor::separator), border);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const double half = border / 2;
    painter->drawRoundedRect(frame.adjusted(half, half, -half, -half), 4 - half, 4 - half);

    const QFont font = systemFont(10, selected ? QFont::DemiBold : QFont::Normal);
    painter->setFont(font);
    painter->setPen(systemColor(selected ? SystemColor::label : SystemColor::secondaryLabel));
    const QRectF label(frame.left(), frame.bottom() + 4, frame.width(), ThumbnailGridView::kLabelBand - 4);
    const QString text = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle,
                                                       int(std::floor(label.width())));
    painter->drawText(label, Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter->restore();
}

} // namespace kestrin
