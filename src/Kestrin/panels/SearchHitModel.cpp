/*
 * Serves one stored list of hits to a view by row; a new list replaces the old one whole inside a
 * model reset, so no index into the old rows outlives it.
 */
#include "panels/SearchHitModel.h"

#include "support/NumberFormat.h"

namespace kestrin {

SearchHitModel::SearchHitModel(QObject* parent) : QAbstractListModel(parent) {}

void SearchHitModel::setHits(QList<SearchHit> hits) {
    beginResetModel();
    m_hits = std::move(hits);
    endResetModel();
}

int SearchHitModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant SearchHitModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_hits.size()) {
        return {};
    }
    const SearchHit& hit = m_hits[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return hit.title;
    case captionRole:
        // Page 2 reads "Page 3"; widening to 64 bits first keeps the + 1 from overflowing an int.
        return QStringLiteral("Page ") + ostrel::formatFixed(double(qint64(hit.page) + 1), 0);
    default:
        return {};
    }
}

} // namespace kestrin
