/*
 * Turns the session's markups into table rows, and table clicks into the session's selection. The
 * filter controls write their choice into a member and then call refresh, which has the core
 * filter and sort the markups, hands the rows to the model and restores selection, current row and
 * scrolling after a reset. updateFilterControls runs the other way, from the members to the button
 * titles and checkmarks. m_syncingSelection is shared by the selection methods, so that a change
 * written by one is not answered by the other. The filter bar and the table must both exist before
 * the first refresh.
 */
#include "panels/MarkupsListPanel.h"

#include "list/MarkupList.h"
#include "panels/MarkupTableModel.h"
#include "session/DocumentSession.h"
#include "support/NumberFormat.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/KestrinTooltip.h"
#include "widgets/PanelParts.h"
#include "widgets/SymbolIcons.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace kestrin {

namespace {

QIcon checkmarkIcon(bool shown) {
    if (!shown) {
        return {};
    }
    return QIcon(SymbolIcons::pixmap(u"checkmark", 12, systemColor(SystemColor::label), qGuiApp->devicePixelRatio()));
}

QString countText(qsizetype count) {
    return ostrel::formatFixed(double(count), 0);
}

template <class T>
void toggle(std::set<T>& set, T value) {
    // erase returns how many elements it removed, so zero means the value was absent and is added:
    // toggling the same value twice leaves the set as it was.
    if (!set.erase(value)) {
        set.insert(value);
    }
}

} // namespace

QString MarkupsListPanel::kindLabel(const std::set<ostrel::MarkupKind>& kinds) {
    if (kinds.empty()) {
        return QStringLiteral("All types");
    }
    if (kinds.size() == 1) {
        return ostrel::displayName(*kinds.begin());
    }
    return countText(qsizetype(kinds.size())) + QStringLiteral(" types");
}

QString MarkupsListPanel::statusLabel(const std::set<ostrel::MarkupStatus>& statuses) {
    if (statuses.empty()) {
        return QStringLiteral("All statuses");
    }
    if (statuses.size() == 1) {
        return ostrel::label(*statuses.begin());
    }
    return countText(qsizetype(statuses.size())) + QStringLiteral(" statuses");
}

QString MarkupsListPanel::sortTitle(ostrel::MarkupSortKey key) {
    // The sort keys are the columns, in the same order.
    return MarkupTableModel::titles()[std::size_t(key)];
}

MarkupsListPanel::MarkupsListPanel(DocumentSession* session, QWidget* parent)
    : QWidget(parent), m_session(session) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("filterBar"));
    buildFilterBar(bar);
    column->addWidget(bar);
    column->addWidget(PanelParts::divider(this));

    // Creates m_model and m_table, which the handlers of the filter bar reach through refresh.
    // None of those handlers runs earlier, since the bar's controls are not changed between being
    // connected and this call.
    buildTable();
    // The empty text lies over the table, in the same cell of a grid.
    auto* stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_table, 0, 0);
    m_empty = PanelParts::emptyStateLabel(QString(), this);
    m_empty->setObjectName(QStringLiteral("emptyOverlay"));
    stack->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    column->addLayout(stack, 1);

    if (m_session) {
        connect(m_session, &DocumentSession::stateChanged, this, &MarkupsListPanel::refresh);
        connect(m_session, &DocumentSession::selectionChanged, this, &MarkupsListPanel::showSessionSelection);
        connect(m_session, &DocumentSession::currentPageIndexChanged, this, [this] {
            if (m_currentPageOnly) {
                refresh();
            }
        });
    }
    updateFilterControls();
    refresh();
}

void MarkupsListPanel::buildFilterBar(QWidget* bar) {
    bar->setFont(systemFont(11));
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(8, 8, 8, 8);
    rows->setSpacing(6);

    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(QStringLiteral("Search markups"));
    m_search->setClearButtonEnabled(false);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_searchText = text;
        refresh();
    });
    rows->addWidget(m_search);

    auto* menus = new QHBoxLayout;
    menus->setSpacing(6);
    m_kindButton = new QPushButton(bar);
    m_kindButton->setObjectName(QStringLiteral("kindMenu"));
    m_kindButton->setMenu(buildKindMenu());
    m_statusButton = new QPushButton(bar);
    m_statusButton->setObjectName(QStringLiteral("statusMenu"));
    m_statusButton->setMenu(buildStatusMenu());
    menus->addWidget(m_kindButton);
    menus->addWidget(m_statusButton);
    menus->addStretch(1);
    rows->addLayout(menus);

    auto* order = new QHBoxLayout;
    m_sortButton = new QPushButton(bar);
    m_sortButton->setObjectName(QStringLiteral("sortMenu"));
    m_sortButton->setMenu(buildSortMenu());
    order->addWidget(m_sortButton);

    m_directionButton = new KestrinButtonStyle(false, KestrinButtonSurface::panel, 3, bar);
    m_directionButton->setObjectName(QStringLiteral("sortDirection"));
    m_directionButton->setFixedSize(18, 18);
    m_directionSymbol = new SymbolView(QStringLiteral("arrow.up"), 12, systemColor(SystemColor::label));
    m_directionButton->setLabel(m_directionSymbol);
    connect(m_directionButton, &QAbstractButton::clicked, this, [this] {
        m_ascending = !m_ascending;
        updateFilterControls();
        refresh();
    });
    order->addWidget(m_directionButton);

    m_thisPage = new QCheckBox(QStringLiteral("This page"), bar);
    m_thisPage->setObjectName(QStringLiteral("thisPage"));
    connect(m_thisPage, &QCheckBox::toggled, this, [this](bool on) {
        m_currentPageOnly = on;
        refresh();
    });
    order->addWidget(m_thisPage);
    order->addStretch(1);

    m_count = PanelParts::secondaryLabel(QString(), TextStyle::subheadline, bar);
    m_count->setObjectName(QStringLiteral("rowCount"));
    m_count->setFont(systemFont(11));
    order->addWidget(m_count);
    rows->addLayout(order);
}

// The menu's parent is the panel, because a push button does not take ownership of its menu. Each
// kind is an independent switch, so several can be on at once.
QMenu* MarkupsListPanel::buildKindMenu() {
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("All types"), this, [this] {
        m_kinds.clear();
        updateFilterControls();
        refresh();
    });
    menu->addSeparator();
    for (const ostrel::MarkupKind kind : ostrel::allCases<ostrel::MarkupKind>()) {
        QAction* action = menu->addAction(ostrel::displayName(kind), this, [this, kind] {
            toggle(m_kinds, kind);
            updateFilterControls();
            refresh();
        });
        // Lets updateFilterControls match an action to its kind. The "All types" entry and the
        // separator get no data and so never carry a checkmark.
        action->setData(int(kind));
    }
    return menu;
}

QMenu* MarkupsListPanel::buildStatusMenu() {
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("All statuses"), this, [this] {
        m_statuses.clear();
        updateFilterControls();
        refresh();
    });
    menu->addSeparator();
    for (const ostrel::MarkupStatus status : ostrel::allCases<ostrel::MarkupStatus>()) {
        QAction* action = menu->addAction(ostrel::label(status), this, [this, status] {
            toggle(m_statuses, status);
            updateFilterControls();
            refresh();
        });
        action->setData(int(status));
    }
    return menu;
}

QMenu* MarkupsListPanel::buildSortMenu() {
    auto* menu = new QMenu(this);
    for (const ostrel::MarkupSortKey key : ostrel::allCases<ostrel::MarkupSortKey>()) {
        menu->addAction(sortTitle(key), this, [this, key] {
            m_sortKey = key;
            updateFilterControls();
            refresh();
        });
    }
    return menu;
}

void MarkupsListPanel::buildTable() {
    m_model = new MarkupTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("markupsTable"));
    m_table->setFont(systemFont(11));
    // Has to come before the connection to selectionModel at the end: setting a model gives the
    // view a new selection model, and a connection to an earlier one would hear nothing.
    m_table->setModel(m_model);
    m_table->setSortingEnabled(false);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setIconSize(QSize(MarkupTableModel::iconSize, MarkupTableModel::iconSize));
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView* rowsHeader = m_table->verticalHeader();
    rowsHeader->hide();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setDefaultSectionSize(20);

    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    // The header knows only one minimum for all its columns, so it gets the smallest, and
    // enforceMinimumWidth holds each column to its own. With minimums of 30, 50 and 80 the header
    // stops at 30 and the method corrects the other two.
    int smallest = MarkupTableModel::widths()[0].minimum;
    for (int c = 0; c < MarkupTableModel::columnCount_; ++c) {
        const MarkupTableModel::ColumnWidths w = MarkupTableModel::widths()[std::size_t(c)];
        smallest = std::min(smallest, w.minimum);
        header->resizeSection(c, w.ideal);
    }
    header->setMinimumSectionSize(smallest);
    connect(header, &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { enforceMinimumWidth(column, newSize); });

    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MarkupsListPanel::tableSelectionChanged);
}

// Resizing from here emits sectionResized again, but with the minimum itself, which passes the
// check, so it ends there: with a minimum of 50, a drag to 35 calls this with 35, then with 50.
void MarkupsListPanel::enforceMinimumWidth(int column, int newSize) {
    if (column < 0 || column >= MarkupTableModel::columnCount_) {
        return;
    }
    const int minimum = MarkupTableModel::widths()[std::size_t(column)].minimum;
    if (newSize < minimum) {
        m_table->horizontalHeader()->resizeSection(column, minimum);
    }
}

// Does not recompute the rows, so the handlers follow it with refresh. The search field and the
// "This page" box are left out because they show their own state.
void MarkupsListPanel::updateFilterControls() {
    m_kindButton->setText(kindLabel(m_kinds));
    for (QAction* action : m_kindButton->menu()->actions()) {
        if (action->data().isValid()) {
            action->setIcon(checkmarkIcon(m_kinds.contains(ostrel::MarkupKind(action->data().toInt()))));
        }
    }
    m_statusButton->setText(statusLabel(m_statuses));
    for (QAction* action : m_statusButton->menu()->actions()) {
        if (action->data().isValid()) {
            action->setIcon(checkmarkIcon(m_statuses.contains(ostrel::MarkupStatus(action->data().toInt()))));
        }
    }
    m_sortButton->setText(sortTitle(m_sortKey));
    m_directionSymbol->setSymbol(m_ascending ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down"));
    m_directionButton->setToolTip(kestrinTooltip(m_ascending ? QStringLiteral("Ascending") : QStringLiteral("Descending")));
}

void MarkupsListPanel::refresh() {
    if (!m_session) {
        return;
    }
    ++m_refreshes;
    const QList<ostrel::Markup>& all = m_session->state().markups;
    ostrel::MarkupFilter filter;
    filter.search = m_searchText;
    filter.kinds = m_kinds;
    filter.statuses = m_statuses;
    if (m_currentPageOnly) {
        filter.pageIndex = m_session->currentPageIndex();
    }
    QList<ostrel::Markup> rows = ostrel::MarkupList::rows(all, filter, {m_sortKey, m_ascending});

    // The count is taken before the list is moved into the model, and the scroll position and the
    // current row's id before the model replaces the rows they refer to.
    const int rowCount = int(rows.size());
    const int vertical = m_table->verticalScrollBar()->value();
    const int horizontal = m_table->horizontalScrollBar()->value();
    const QModelIndex current = m_table->currentIndex();
    const QUuid currentId = current.isValid() ? m_model->rows()[current.row()].id : QUuid();
    if (m_model->setRows(std::move(rows))) {
        // A reset forgets the selection, the current row and the scroll position: put them back.
        m_table->doItemsLayout();
        showSessionSelection();
        // The current row is found by id, since its number may have changed: a markup that moves
        // from row 4 to row 9 stays current at row 9. If the filter now hides it, rowOf gives -1
        // and no row is made current here.
        if (!currentId.isNull()) {
            const int row = m_model->rowOf(currentId);
            if (row >= 0) {
                // exchange keeps the earlier value, so that a nested use, as when writing a
                // selection sets off a refresh, does not clear the flag for the outer one.
                const bool was = std::exchange(m_syncingSelection, true);
                // NoUpdate moves the current index without touching the selection just restored.
                m_table->selectionModel()->setCurrentIndex(m_model->index(row, current.column()),
                                                           QItemSelectionModel::NoUpdate);
                m_syncingSelection = was;
            }
        }
        // Restored last, since making a row current can scroll to it. The layout forced above has
        // given the scroll bars the range of the new rows; without it, the values could be cut to
        // an outdated range. In a shorter list they stop at the new maximum.
        m_table->verticalScrollBar()->setValue(vertical);
        m_table->horizontalScrollBar()->setValue(horizontal);
    }

    m_count->setText(countText(rowCount));
    if (rowCount > 0) {
        m_empty->hide();
    } else {
        m_empty->setText(all.isEmpty() ? QStringLiteral("No markups yet") : QStringLiteral("No markups match"));
        m_empty->show();
    }
}

// Also called by refresh after a reset. Ids without a row, because the filter hides them, are
// passed over and stay selected in the session.
void MarkupsListPanel::showSessionSelection() {
    if (!m_session || m_syncingSelection) {
        return;
    }
    const QSet<QUuid> selected = m_session->selection();
    std::vector<int> rows;
    rows.reserve(std::size_t(selected.size()));
    for (const QUuid& id : selected) {
        const int row = m_model->rowOf(id);
        if (row >= 0) {
            rows.push_back(row);
        }
    }
    // A QSet has no order, and the runs below are found by comparing neighbours. Rows 7, 3, 5, 4
    // become 3, 4, 5, 7 and give two ranges, 3 to 5 and 7 to 7.
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = MarkupTableModel::columnCount_ - 1;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        // Ranges reach the last column because selectedRows, read in tableSelectionChanged, counts
        // a row only when all its columns are selected.
        selection.select(m_model->index(rows[i], 0), m_model->index(rows[j], lastColumn));
        i = j + 1;
    }
    const bool was = std::exchange(m_syncingSelection, true);
    m_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncingSelection = was;
}

void MarkupsListPanel::tableSelectionChanged() {
    if (!m_session || m_syncingSelection) {
        return;
    }
    // An editor elsewhere commits on losing the focus; that must happen before the selection moves.
    m_table->setFocus(Qt::OtherFocusReason);
    // Moving the focus can run other code, which may end the session; m_session is then null. The
    // selected rows are read only after this, because a commit can also have changed the rows.
    if (!m_session) {
        return;
    }
    QModelIndexList selectedRows = m_table->selectionModel()->selectedRows();
    // Sorted so that the first addition found below is the topmost one.
    std::sort(selectedRows.begin(), selectedRows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // Taken before the write, to tell new rows from old. With A selected before and A, B, C now in
    // rows 2, 5 and 9, B is revealed; taking rows away reveals nothing.
    const QSet<QUuid> before = m_session->selection();
    QSet<QUuid> chosen;
    chosen.reserve(selectedRows.size());
    std::optional<QUuid> firstAdded;
    for (const QModelIndex& index : selectedRows) {
        const QUuid id = m_model->rows()[index.row()].id;
        chosen.insert(id);
        if (!firstAdded && !before.contains(id)) {
            firstAdded = id;
        }
    }
    const bool was = std::exchange(m_syncingSelection, true);
    m_session->setSelection(chosen);
    m_syncingSelection = was;
    // Called with the flag restored, so that if revealing changes the page and with it the rows,
    // refresh can still show the selection. The session is checked again because setSelection can
    // run listeners.
    if (firstAdded && m_session) {
        m_session->reveal(*firstAdded);
    }
}

} // namespace kestrin
