#pragma once

#include <QStyledItemDelegate>

namespace kestrin {

class ThumbnailGridView;

// Paints one thumbnail item: the page's picture in a frame with rounded corners (a hairline in
// the separator colour, or two pixels of the accent colour on the current page) and the label
// under it, semibold on the current page, elided in the middle. Each item's cell carries half
// of the grid's gaps around it.
class ThumbnailItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kInsetX = 4; // half the 8-pixel gap between columns
    static constexpr int kInsetY = 5; // half the 10-pixel gap between rows

    explicit ThumbnailItemDelegate(ThumbnailGridView* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the frame lies in an item's cell.
    static QRectF frameIn(const QRect& cell, const QSizeF& imageSize);

private:
    ThumbnailGridView* m_grid;
};

} // namespace kestrin
