/*
 * Keeps only a row count and fetches each label from the grid when asked, so changes must be
 * announced: setPageCount() resets all rows, refresh() signals a range.
 */
#include "panels/ThumbnailGridModel.h"

#include "panels/ThumbnailGridView.h"

#include <algorithm>

namespace kestrin {

ThumbnailGridModel::ThumbnailGridModel(ThumbnailGridView* grid) : QAbstractListModel(grid), m_grid(grid) {}

int ThumbnailGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

QVariant ThumbnailGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_count) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_grid->pageLabel(index.row());
    default:
        return {};
    }
}

void ThumbnailGridModel::setPageCount(int count) {
    beginResetModel();
    m_count = std::max(0, count);
    endResetModel();
}

void ThumbnailGridModel::refresh(int first, int last) {
    // Without rows the upper bound below would be -1, under the lower one, which std::clamp does
    // not allow.
    if (m_count == 0) {
        return;
    }
    // With 5 pages, 3 ... 9 becomes 3 ... 4; last is clamped against the new first, so 4 ... 2
    // becomes 4 ... 4.
    first = std::clamp(first, 0, m_count - 1);
    last = std::clamp(last, first, m_count - 1);
    emit dataChanged(index(first), index(last));
}

} // namespace kestrin
