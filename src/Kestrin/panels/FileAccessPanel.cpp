/*
 * Shows the workspace's open and recent documents as one flat list under two headings, and sends
 * clicks back to the workspace. Each row carries its kind and a target, which the delegate uses to
 * choose a look and activate to choose an action. A change in the documents, their names or the
 * recent files ends in refresh, which works out all the rows again from the workspace, so the
 * panel holds no document state of its own.
 */
#include "panels/FileAccessPanel.h"

#include "session/DocumentSession.h"
#include "widgets/PanelParts.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"
#include "workspace/WorkspaceModel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace kestrin {

namespace {

using RowKind = FileAccessPanel::RowKind;

constexpr int rowHeight = 24;
constexpr int headerHeight = 26;
constexpr int headerInset = 10;
constexpr int rowInset = 18;

// A row without the role reads as 0, which is sectionHeader, the first kind, and so does nothing
// when clicked.
RowKind kindOf(const QModelIndex& index) {
    return RowKind(index.data(FileAccessPanel::rowKindRole).toInt());
}

// A sidebar: small dimmed section headings over rows of plain buttons.
class SidebarRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width follows the view and is at least 1, even before the view has a size; only the
    // height depends on the kind.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(std::max(1, option.rect.width()), kindOf(index) == RowKind::sectionHeader ? headerHeight : rowHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        const RowKind kind = kindOf(index);
        QFont font = textFont(TextStyle::body);
        QColor color = systemColor(SystemColor::label);
        int inset = rowInset;
        Qt::Alignment vertical = Qt::AlignVCenter;
        if (kind == RowKind::sectionHeader) {
            font = systemFont(11, QFont::Bold);
            color = systemColor(SystemColor::secondaryLabel);
            inset = headerInset;
            vertical = Qt::AlignBottom;
        } else if (kind == RowKind::noRecentFiles) {
            color = systemColor(SystemColor::secondaryLabel);
        }
        // Headings start further left than the rows under them, and both end at the same right
        // inset. In a row 200 wide, a document's text gets 200 - 18 - 10 = 172 and a heading's
        // 180. The 4 taken off a heading's bottom lifts its bottom-aligned text away from the
        // first row.
        const QRect text = option.rect.adjusted(inset, 0, -headerInset, kind == RowKind::sectionHeader ? -4 : 0);
        painter->setFont(font);
        painter->setPen(color);
        // The text is shortened with the metrics of the font it is drawn in, since headings and
        // rows use different ones.
        painter->drawText(text, Qt::AlignLeading | vertical,
                          QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                        std::max(1, text.width())));
        painter->restore();
    }
};

// An empty tooltip is stored as an invalid variant, so the view has nothing to show for that row.
QMap<int, QVariant> rowOf(RowKind kind, const QString& text, const QVariant& target = {},
                          const QString& tooltip = {}) {
    return {{Qt::DisplayRole, text},
            {Qt::ToolTipRole, tooltip.isEmpty() ? QVariant() : QVariant(tooltip)},
            {FileAccessPanel::rowKindRole, int(kind)},
            {FileAccessPanel::targetRole, target}};
}

} // namespace

FileAccessPanel::FileAccessPanel(WorkspaceModel& workspace, QWidget* parent) : QWidget(parent), m_workspace(workspace) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_open = PanelParts::rowButton(QStringLiteral("Open\u2026"), QStringLiteral("fileAccessOpen"), this);
    connect(m_open, &QPushButton::clicked, &m_workspace, &WorkspaceModel::openPanel);
    row->addWidget(m_open);
    m_new = PanelParts::rowButton(QStringLiteral("New"), QStringLiteral("fileAccessNew"), this);
    connect(m_new, &QPushButton::clicked, &m_workspace, &WorkspaceModel::newDocument);
    row->addWidget(m_new);
    row->addStretch(1);
    column->addLayout(row);
    column->addWidget(PanelParts::divider(this));

    m_model = new QStandardItemModel(this);
    m_list = PanelParts::rowList(m_model, new SidebarRowDelegate, QStringLiteral("fileAccessList"), this);
    connect(m_list, &QListView::clicked, this, &FileAccessPanel::activate);
    column->addWidget(m_list, 1);

    connect(&m_workspace, &WorkspaceModel::documentsChanged, this, &FileAccessPanel::followDocumentNames);
    connect(&m_workspace, &WorkspaceModel::recentFilesChanged, this, &FileAccessPanel::refresh);
    // Fills the list for the first time and starts listening for names; it must come after the
    // model exists, because refresh writes into it.
    followDocumentNames();
}

// Searches the whole list, headings included, and answers the first match, so of two open
// documents with the same name the upper one is found. With documents A and B open and no recent
// files, B is row 2 and the heading "Recent" is row 3.
int FileAccessPanel::row(RowKind kind, const QString& text) const {
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, 0);
        if (kindOf(index) == kind && index.data(Qt::DisplayRole).toString() == text) {
            return r;
        }
    }
    return -1;
}

// Runs whenever the set of documents changes. The old connections are dropped first; otherwise a
// document that stays open would gain another connection each time, and one renaming would refresh
// the list repeatedly. Dropping a connection whose session has already been destroyed is harmless.
void FileAccessPanel::followDocumentNames() {
    for (const QMetaObject::Connection& connection : std::as_const(m_nameConnections)) {
        disconnect(connection);
    }
    m_nameConnections.clear();
    for (DocumentSession* session : m_workspace.documents()) {
        m_nameConnections.append(connect(session, &DocumentSession::displayNameChanged, this, &FileAccessPanel::refresh));
    }
    // The set itself has changed too, so the rows are needed even when no name did.
    refresh();
}

void FileAccessPanel::refresh() {
    QList<QMap<int, QVariant>> rows;
    rows.append(rowOf(RowKind::sectionHeader, QStringLiteral("Open")));
    for (const DocumentSession* session : m_workspace.documents()) {
        // The id, not the name, is the target, so documents that share a name stay distinct.
        rows.append(rowOf(RowKind::document, session->displayName(), session->id()));
    }
    rows.append(rowOf(RowKind::sectionHeader, QStringLiteral("Recent")));
    const QStringList recent = m_workspace.recentFiles();
    if (recent.isEmpty()) {
        rows.append(rowOf(RowKind::noRecentFiles, QStringLiteral("No recent files")));
    }
    for (const QString& path : recent) {
        rows.append(rowOf(RowKind::recentFile, QFileInfo(path).fileName(), path, path));
    }
    PanelParts::setRows(*m_model, rows);
}

void FileAccessPanel::activate(const QModelIndex& index) {
    // Copied out before the workspace is called: a signal it sends during the call can lead back
    // to refresh, which updates the rows behind this index.
    const QVariant target = index.data(targetRole);
    switch (kindOf(index)) {
    case RowKind::document:
        m_workspace.activate(target.toUuid());
        break;
    case RowKind::recentFile:
        m_workspace.open({target.toString()});
        break;
    case RowKind::sectionHeader:
    case RowKind::noRecentFiles:
        break;
    }
}

} // namespace kestrin
