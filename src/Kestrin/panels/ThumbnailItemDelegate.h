#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QRgb>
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
    // The frame's rounded corners (the background outside them) and its border over
    // transparency, in device pixels from the frame's top left: what a frame of that size and
    // look paints over its picture.
    static QImage frameOverlay(const QSizeF& frameSize, double ratio, bool selected, const QColor& background);

private:
    // The overlay of a frame of that size and look, made the first time and kept; none for a
    // frame too large to keep.
    const QImage* keptOverlay(const QSizeF& frameSize, double ratio, bool selected) const;

    // The label elided to the width, measured once.
    const QString& elidedLabel(const QString& text, const QFont& font, int width, bool selected) const;

    ThumbnailGridView* m_grid;
    mutable QCache<QString, QImage> m_overlays;
    mutable QHash<QString, QString> m_labels;
    mutable QRgb m_overlayColours[3] = {};
};

} // namespace kestrin
