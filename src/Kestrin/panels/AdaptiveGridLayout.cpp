/*
 * Places widgets in evenly divided columns and reports the height that takes. Measuring and
 * placing share one routine, arrange, which gets its column count from columnsFor, so the height
 * promised for a width matches the rows later placed at it. Adding or taking an item invalidates
 * the layout, which makes Qt ask for its sizes again.
 */
#include "panels/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace kestrin {

// The lower limits keep the divisor in columnsFor at 1 or more.
AdaptiveGridLayout::AdaptiveGridLayout(int minimumCellWidth, int spacing, QWidget* parent)
    : QLayout(parent), m_minimumCellWidth(std::max(1, minimumCellWidth)), m_spacing(std::max(0, spacing)) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt answers null once the list is empty, which ends the loop.
AdaptiveGridLayout::~AdaptiveGridLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

// There is one gap fewer than there are columns, so the width is lengthened by one gap before
// dividing: with cells of 100 and spacing 10, a width of 320 gives 330 / 110 = 3 columns, while
// 319 gives 2.
int AdaptiveGridLayout::columnsFor(int width) const {
    return std::max(1, (width + m_spacing) / (m_minimumCellWidth + m_spacing));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

int AdaptiveGridLayout::count() const {
    return int(m_items.size());
}

// Null for an index out of range, which is how Qt finds the end of a layout.
QLayoutItem* AdaptiveGridLayout::itemAt(int index) const {
    return m_items.value(index);
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    invalidate();
    return m_items.takeAt(index);
}

Qt::Orientations AdaptiveGridLayout::expandingDirections() const {
    return Qt::Horizontal;
}

bool AdaptiveGridLayout::hasHeightForWidth() const {
    return true;
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width, 0).marginsRemoved(m), false) + m.top() + m.bottom();
}

QSize AdaptiveGridLayout::minimumSize() const {
    // One column: as narrow as a cell may be, as tall as the items stacked.
    int widest = m_minimumCellWidth;
    for (const QLayoutItem* item : m_items) {
        widest = std::max(widest, item->minimumSize().width());
    }
    const QMargins m = contentsMargins();
    return QSize(widest + m.left() + m.right(), heightForWidth(widest + m.left() + m.right()));
}

QSize AdaptiveGridLayout::sizeHint() const {
    // All items on one row.
    const int n = std::max(1, count());
    const int width = n * m_minimumCellWidth + (n - 1) * m_spacing;
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), heightForWidth(width + m.left() + m.right()));
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            shown.append(item);
        }
    }
    if (shown.isEmpty()) {
        return 0;
    }
    const int columns = columnsFor(rect.width());
    // Kept fractional so that rounding does not add up across a row: two columns in 319 with a gap
    // of 10 are 154.5 wide each.
    const double cellWidth =
        std::max<double>(m_minimumCellWidth, double(rect.width() - (columns - 1) * m_spacing) / columns);
    int top = rect.top();
    for (qsizetype first = 0; first < shown.size(); first += columns) {
        const qsizetype end = std::min<qsizetype>(first + columns, shown.size());
        int rowHeight = 0;
        for (qsizetype i = first; i < end; ++i) {
            rowHeight = std::max(rowHeight, shown[i]->sizeHint().height());
        }
        if (apply) {
            for (qsizetype i = first; i < end; ++i) {
                const QSize size = shown[i]->sizeHint().boundedTo(QSize(int(cellWidth), rowHeight));
                const double left = rect.left() + double(i - first) * (cellWidth + m_spacing);
                shown[i]->setGeometry(QRect(int(left + (cellWidth - size.width()) / 2),
                                            top + (rowHeight - size.height()) / 2, size.width(), size.height()));
            }
        }
        top += rowHeight + m_spacing;
    }
    // The loop adds a gap after the last row too. Rows of 20 and 30 with spacing 10 leave top 70
    // below the start, so the height is 60.
    return top - m_spacing - rect.top();
}

} // namespace kestrin
