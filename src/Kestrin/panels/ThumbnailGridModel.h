#pragma once

#include <QAbstractListModel>

namespace kestrin {

class ThumbnailGridView;

// The rows of the thumbnail grid: row i is page i, shown with its label. Sizes and pictures
// come from the grid itself, which the delegate asks.
class ThumbnailGridModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit ThumbnailGridModel(ThumbnailGridView* grid);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Another page count: every row is made again.
    void setPageCount(int count);
    // The rows first ... last show something else now.
    void refresh(int first, int last);

private:
    ThumbnailGridView* m_grid;
    int m_count = 0;
};

} // namespace kestrin
