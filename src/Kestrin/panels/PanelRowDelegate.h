#pragma once

#include <QStyledItemDelegate>

namespace kestrin {

// Draws a list row as a panel button: the button look's fill while the pointer is over the row,
// the title on at most two lines, and under it, when the model gives one, a caption in the
// secondary colour. Used by the lists whose rows are buttons (search results, bookmarks).
class PanelRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    struct Metrics {
        int padTop = 2;
        int padLeft = 4;
        int spacing = 2;
        qreal cornerRadius = 4;
        bool buttonLook = true; // fill on hover; off for a plain button
    };

    // `captionRole` is the model role of the caption; 0 for none.
    PanelRowDelegate(int captionRole, Metrics metrics, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_captionRole;
    Metrics m_metrics;
};

} // namespace kestrin
