#pragma once

#include "panels/SearchHit.h"

#include <QAbstractListModel>
#include <QList>

namespace kestrin {

// The search panel's results as a list: the title shows and is the tooltip; the page caption
// ("Page 3") comes under captionRole.
class SearchHitModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int captionRole = Qt::UserRole + 1;

    explicit SearchHitModel(QObject* parent = nullptr);

    void setHits(QList<SearchHit> hits);
    const QList<SearchHit>& hits() const { return m_hits; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<SearchHit> m_hits;
};

} // namespace kestrin
