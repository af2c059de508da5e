/*
 * Copies the session's bookmarks, turns them into tree rows once, and turns a click on a row into
 * a view request to the session. Each row carries the address of its entry in the panel's own
 * copy, and entry() reads it back for activate. That copy must therefore be filled before the rows
 * are built and left unchanged afterwards.
 */
#include "panels/BookmarkPanel.h"

#include "panels/PanelRowDelegate.h"
#include "session/DocumentSession.h"
#include "widgets/PanelParts.h"
#include "widgets/TextStyles.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestrin {

namespace {

// Entries are reached from a row through the pointer kept under this role; the tree of items
// lives as long as the panel and is never changed.
constexpr int entryRole = Qt::UserRole + 1;

// Walks the entries depth first, so rows keep the outline's order and nesting. The entries are
// taken by reference because their addresses are stored; a list that dies or reallocates would
// leave the rows pointing at freed memory.
void addEntries(QTreeWidget* tree, QTreeWidgetItem* parent, const std::vector<BookmarkItem>& entries) {
    for (const BookmarkItem& entry : entries) {
        auto* row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        row->setText(0, entry.title);
        row->setToolTip(0, entry.title);
        row->setData(0, entryRole, QVariant::fromValue(quintptr(&entry)));
        // Enabled alone is enough for clicks to arrive, and leaves out selecting, dragging and
        // editing.
        row->setFlags(Qt::ItemIsEnabled);
        addEntries(tree, row, entry.children);
    }
}

} // namespace

BookmarkPanel::BookmarkPanel(DocumentSession* session, QWidget* parent) : QWidget(parent), m_session(session) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without a session the list stays empty and the panel shows its empty label.
    if (m_session) {
        m_items = m_session->bookmarks();
    }

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("bookmarkTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setUniformRowHeights(false);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tree->setFont(textFont(TextStyle::body));
    PanelRowDelegate::Metrics metrics;
    metrics.padTop = 3;
    metrics.padLeft = 2;
    metrics.buttonLook = false;
    m_tree->setItemDelegate(new PanelRowDelegate(0, metrics, m_tree));
    addEntries(m_tree, nullptr, m_items);
    connect(m_tree, &QTreeWidget::clicked, this, &BookmarkPanel::activate);
    column->addWidget(m_tree, 1);

    m_empty = PanelParts::emptyStateLabel(QStringLiteral("This PDF has no bookmarks."), this);
    m_empty->setObjectName(QStringLiteral("bookmarksEmpty"));
    m_empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_empty, 1);

    m_tree->setVisible(!m_items.empty());
    m_empty->setVisible(m_items.empty());
}

// Must read the same integer type that addEntries stored. An index without that role gives 0,
// hence null.
const BookmarkItem* BookmarkPanel::entry(const QModelIndex& index) const {
    if (!index.isValid()) {
        return nullptr;
    }
    return reinterpret_cast<const BookmarkItem*>(index.data(entryRole).value<quintptr>());
}

void BookmarkPanel::activate(const QModelIndex& index) {
    const BookmarkItem* item = entry(index);
    // The session is held weakly and may be gone by the time of the click.
    if (!m_session || !item || !item->pageIndex) {
        return;
    }
    if (item->point) {
        const ostrel::Vec2 p = *item->point;
        // Moves back by half the side to centre the square: a point at (100, 200) gives an origin
        // of (76, 176).
        m_session->request(ostrel::ViewCommand::Reveal{*item->pageIndex, {p.x - 24, p.y - 24, 48, 48}});
    } else {
        m_session->request(ostrel::ViewCommand::GoToPage{*item->pageIndex});
    }
}

} // namespace kestrin
