#pragma once

#include "list/MarkupSortKey.h"
#include "markup/MarkupKind.h"
#include "markup/MarkupStatus.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <set>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace kestrin {

class DocumentSession;
class KestrinButtonStyle;
class MarkupTableModel;
class SymbolView;

// The markups list: every markup of the session's document in a table, narrowed by a search
// text, kinds, statuses and optionally the current page, ordered by one column in either
// direction. It owns no document data: the rows are the core's filter and sort over the session's
// markups, and a selection made in the table is the session's selection.
//
// The filter and sort choices are this panel's own and start afresh with every panel. The rows
// are recomputed when the markups change, when a choice changes and, with "This page", when the
// current page changes; other published changes of the session (the cursor readout changes at
// every pointer move) leave them alone. Refreshes keep the scroll position and the selection.
//
// Selection runs both ways without echo: a change made in the table writes the session's
// selection exactly as the table has it, after taking the focus (so an editor that commits on
// focus-out commits first), and reveals the first newly selected markup; a change coming from the
// session (a click on the canvas) is shown in the table and reveals nothing.
class MarkupsListPanel : public QWidget {
    Q_OBJECT

public:
    explicit MarkupsListPanel(DocumentSession* session, QWidget* parent = nullptr);

    // The title of the kind menu: "All types", one kind's name, or "N types"; likewise for the
    // status menu with "All statuses" and "N statuses".
    static QString kindLabel(const std::set<ostrel::MarkupKind>& kinds);
    static QString statusLabel(const std::set<ostrel::MarkupStatus>& statuses);
    // The sort menu's title of a key.
    static QString sortTitle(ostrel::MarkupSortKey key);

    // The parts, for the window and the tests.
    QLineEdit* searchField() const { return m_search; }
    QPushButton* kindMenuButton() const { return m_kindButton; }
    QPushButton* statusMenuButton() const { return m_statusButton; }
    QPushButton* sortMenuButton() const { return m_sortButton; }
    KestrinButtonStyle* directionButton() const { return m_directionButton; }
    SymbolView* directionSymbol() const { return m_directionSymbol; }
    QCheckBox* thisPageBox() const { return m_thisPage; }
    QLabel* countLabel() const { return m_count; }
    QTableView* table() const { return m_table; }
    QLabel* emptyLabel() const { return m_empty; }
    MarkupTableModel* model() const { return m_model; }

    // How many times the rows were computed (one per change that can alter them).
    int refreshCount() const { return m_refreshes; }

private:
    void buildFilterBar(QWidget* bar);
    void buildTable();
    QMenu* buildKindMenu();
    QMenu* buildStatusMenu();
    QMenu* buildSortMenu();
    void updateFilterControls();
    void refresh();
    void showSessionSelection();
    void tableSelectionChanged();
    void enforceMinimumWidth(int column, int newSize);

    QPointer<DocumentSession> m_session;
    // The panel's own choices.
    QString m_searchText;
    ostrel::MarkupSortKey m_sortKey = ostrel::MarkupSortKey::page;
    bool m_ascending = true;
    std::set<ostrel::MarkupKind> m_kinds;
    std::set<ostrel::MarkupStatus> m_statuses;
    bool m_currentPageOnly = false;

    QLineEdit* m_search = nullptr;
    QPushButton* m_kindButton = nullptr;
    QPushButton* m_statusButton = nullptr;
    QPushButton* m_sortButton = nullptr;
    KestrinButtonStyle* m_directionButton = nullptr;
    SymbolView* m_directionSymbol = nullptr;
    QCheckBox* m_thisPage = nullptr;
    QLabel* m_count = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_empty = nullptr;
    MarkupTableModel* m_model = nullptr;
    // Set while the table shows a selection it did not make, or while its own change is being
    // written to the session: neither may be written back.
    bool m_syncingSelection = false;
    int m_refreshes = 0;
};

} // namespace kestrin
