#pragma once

#include "markup/Markup.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include <array>

namespace kestrin {

// The rows of the markups list as a table of eight columns. Holds value copies of the markups in
// the order given; cells are formatted when the view asks for them, so a long list costs only
// its visible rows. Headers are not clickable sorts: the order comes from the panel.
class MarkupTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { type, page, author, date, subject, comments, status, measurement, columnCount_ };

    struct ColumnWidths {
        int minimum;
        int ideal;
    };
    static const std::array<QString, columnCount_>& titles();
    static const std::array<ColumnWidths, columnCount_>& widths();

    // The creation date as the list shows it: medium date with the abbreviated month and short
    // time, in the user's locale and time zone. Empty for an invalid date.
    static QString dateText(const QDateTime& date);

    explicit MarkupTableModel(QObject* parent = nullptr);

    // Replaces the rows. The same ids in the same order only refresh the cells, so the view keeps
    // its current row; anything else resets the model, and the answer is true.
    bool setRows(QList<ostrel::Markup> rows);
    const QList<ostrel::Markup>& rows() const { return m_rows; }
    // The row of the markup with that id, or -1.
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The icon size of the Type cell, square.
    static constexpr int iconSize = 12;

private:
    QList<ostrel::Markup> m_rows;
    // Built lazily: most refreshes never look a row up by id.
    mutable QHash<QUuid, int> m_rowOfId;
    mutable bool m_rowOfIdValid = false;
};

} // namespace kestrin
