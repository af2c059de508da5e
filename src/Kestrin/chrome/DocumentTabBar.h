#pragma once

#include <QList>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;

namespace kestrin {

class DocumentTab;
class WorkspaceModel;

// The row of document tabs between the toolbar and the editor, one per open document in the
// workspace's order, the active one lit. The tabs scroll sideways without a scroll bar: the
// wheel scrolls them, and when they do not fit two chevrons after them step a tab at a time.
// The active tab is scrolled into view whenever it changes and whenever the tabs or the bar
// change width. The free space after them drags the window.
//
// Follows the workspace in place: a new document adds its tab, a closed one's tab goes once
// control returns (its own × may be what closed it), an activation restyles the tabs. The
// workspace must outlive the bar.
class DocumentTabBar : public QWidget {
    Q_OBJECT
  public:
    explicit DocumentTabBar(WorkspaceModel& workspace, QWidget* parent = nullptr);

    // The tabs in order.
    QList<DocumentTab*> tabs() const { return m_tabs; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QAbstractButton* scrollLeftButton() const { return m_scrollLeft; }
    QAbstractButton* scrollRightButton() const { return m_scrollRight; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void syncTabs();
    void syncActive();
    DocumentTab* activeTab() const;
    void ensureActiveVisible();
    // Brings the next tab that is cut off to the right (1) or left (-1) wholly into view.
    void scrollTabs(int direction);
    void refreshScrollButtons();

    WorkspaceModel& m_workspace;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_rowLayout;
    QAbstractButton* m_scrollLeft = nullptr;
    QAbstractButton* m_scrollRight = nullptr;
    QList<DocumentTab*> m_tabs;
};

} // namespace kestrin
