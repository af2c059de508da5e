#pragma once

#include <QLayout>
#include <QList>

namespace kestrin {

// A grid that fits as many columns as the width allows, each at least `minimumCellWidth` wide
// and `spacing` apart, sharing the width evenly; items fill it row by row, each at its size hint
// and centred in its cell, rows `spacing` apart and as tall as their tallest item. One column
// at the least, however narrow the width.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minimumCellWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    // How many columns fit in a width.
    int columnsFor(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (moving them only when `apply`) and answers the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_minimumCellWidth;
    int m_spacing;
};

} // namespace kestrin
