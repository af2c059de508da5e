#pragma once

#include <QWidget>

class QListView;
class QModelIndex;
class QPushButton;
class QStandardItemModel;

namespace kestrin {

class WorkspaceModel;

// Opening and switching documents: "Open…" and "New", the open documents by name in tab order
// (a click activates one) and the recent files by file name with the full path as tooltip (a
// click opens that file, or activates its tab when it is open). Neither list marks the active
// or an unsaved document. Everything comes from the workspace and follows it in place.
//
// The workspace must outlive the panel. Main thread only.
class FileAccessPanel : public QWidget {
    Q_OBJECT

public:
    // What a row of the list is.
    enum class RowKind { sectionHeader, document, recentFile, noRecentFiles };
    static constexpr int rowKindRole = Qt::UserRole + 1;
    // A document row's id, a recent row's path.
    static constexpr int targetRole = Qt::UserRole + 2;

    explicit FileAccessPanel(WorkspaceModel& workspace, QWidget* parent = nullptr);

    QPushButton* openButton() const { return m_open; }
    QPushButton* newButton() const { return m_new; }
    QListView* list() const { return m_list; }
    // The list's row showing this text and kind; -1 when none does.
    int row(RowKind kind, const QString& text) const;

private:
    void refresh();
    void followDocumentNames();
    void activate(const QModelIndex& index);

    WorkspaceModel& m_workspace;
    QPushButton* m_open = nullptr;
    QPushButton* m_new = nullptr;
    QListView* m_list = nullptr;
    QStandardItemModel* m_model = nullptr;
    QList<QMetaObject::Connection> m_nameConnections;
};

} // namespace kestrin
