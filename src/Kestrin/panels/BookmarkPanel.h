#pragma once

#include "session/BookmarkItem.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QModelIndex;
class QTreeWidget;

namespace kestrin {

class DocumentSession;

// The document's outline as a tree. A click on an entry (not on its expander) sends the view to
// its destination: the 48-point square around its point, or its page when it names no point;
// an entry without a page does nothing. Leaves show no expander and titles stop after two lines.
//
// The outline never changes while the program runs, so the tree is built once, when the panel is
// made, which also keeps what the user expanded for as long as the panel lives.
class BookmarkPanel : public QWidget {
    Q_OBJECT

public:
    explicit BookmarkPanel(DocumentSession* session, QWidget* parent = nullptr);

    QTreeWidget* tree() const { return m_tree; }
    QLabel* emptyLabel() const { return m_empty; }

    // The entry a tree row shows.
    const BookmarkItem* entry(const QModelIndex& index) const;

private:
    void activate(const QModelIndex& index);

    QPointer<DocumentSession> m_session;
    std::vector<BookmarkItem> m_items;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace kestrin
