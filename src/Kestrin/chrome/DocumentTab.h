#pragma once

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QMenu;

namespace kestrin {

class DocumentSession;
class KestrinButtonStyle;
class WorkspaceModel;

// One tab of the tab bar: the orange dot while the document has unsaved changes, its name cut
// in the middle when it does not fit, and the × that closes it without activating it first. A
// secondary click opens the menu of tiling, closing, saving and locating the document, its
// items enabled by the workspace's state at that moment.
//
// Keeps no state: the name and the dot follow the session's signals in place; every action is
// a workspace operation. The session and the workspace must outlive the tab.
class DocumentTab : public QWidget {
    Q_OBJECT
  public:
    DocumentTab(DocumentSession& session, WorkspaceModel& workspace, bool active, std::function<void()> onSelect,
                std::function<void()> onClose, QWidget* parent = nullptr);

    QUuid id() const { return m_id; }
    bool isActive() const { return m_active; }
    void setActive(bool active);

    KestrinButtonStyle* selectButton() const { return m_select; }
    KestrinButtonStyle* closeButton() const { return m_close; }
    // Whether the unsaved-changes dot shows, and the name as drawn.
    bool showsDirtyDot() const;
    QString shownTitle() const;

    // The context menu as it would open now; the caller owns it.
    QMenu* buildMenu();

    static constexpr int maximumWidth = 220;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    void refresh();

    QPointer<DocumentSession> m_session;
    WorkspaceModel& m_workspace;
    QUuid m_id;
    bool m_active;
    KestrinButtonStyle* m_select;
    KestrinButtonStyle* m_close;
    QWidget* m_dot;
    class TitleLabel* m_title;
    class SymbolView* m_xmark;
};

} // namespace kestrin
