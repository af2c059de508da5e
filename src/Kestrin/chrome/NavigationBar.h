#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace kestrin {

class DocumentSession;
class FoldingGroup;
class NavButton;
class ScaleMenu;
class WorkspaceModel;

// The one-row bar of view controls under the document. Left: the scale menu, the split
// buttons, the tool and zoom buttons, the page layouts and rotation. Centre: page stepping with
// the page field and count, the view history and the zoom menu. Right: the sync toggle. When the
// bar is narrow the side groups give up their width first; the centre keeps its whole width.
// The left group then folds whole buttons into a menu at its end (first those the toolbar and
// the zoom menu also offer), so no control is ever shown cut.
//
// Every page or zoom change is a request queued on the session; the bar learns the outcome
// from the session's published page and zoom. It binds no keys: the keys in its tooltips are
// only text. The page field keeps what the user typed until Return, and is rewritten at every
// page change and when the bar comes on screen.
//
// Holds the session weakly (its controls do nothing once it is gone); the workspace must
// outlive the bar. Main thread only.
class NavigationBar : public QWidget {
    Q_OBJECT
  public:
    NavigationBar(DocumentSession& session, WorkspaceModel& workspace, QList<int> zoomStops,
                  QWidget* parent = nullptr);

    QLineEdit* pageField() const { return m_pageField; }
    ScaleMenu* scaleMenu() const { return m_scaleMenu; }
    QToolButton* zoomMenu() const { return m_zoomMenu; }
    QWidget* leftGroup() const { return m_left; }
    QWidget* centerGroup() const { return m_center; }
    QWidget* rightGroup() const { return m_right; }
    // The button at the end of the left group that offers what the group folded away, shown
    // only while something is folded; its menu is built as it opens.
    QAbstractButton* foldButton() const;
    QMenu* foldMenu() const { return m_foldMenu; }
    // The left group's buttons folded away at the bar's current width, in display order.
    QList<QAbstractButton*> foldedButtons() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    NavButton* navButton(const QString& symbol, const QString& tooltip, const std::optional<QString>& shortcut,
                         std::function<void()> action);
    void commitPage();
    void buildFoldMenu();
    void stepPage(int step);
    void showCurrentPage();
    void refreshPages();
    void refreshActive();
    void refreshHistory();
    void refreshZoom();

    QPointer<DocumentSession> m_session;
    WorkspaceModel& m_workspace;
    QWidget* m_left;
    QWidget* m_center;
    QWidget* m_right;
    ScaleMenu* m_scaleMenu;
    QLineEdit* m_pageField;
    QLabel* m_pageCount;
    QToolButton* m_zoomMenu;
    FoldingGroup* m_folding;
    NavButton* m_foldButton;
    QMenu* m_foldMenu;
    // Buttons whose look or state follows the models.
    NavButton* m_splitVertical = nullptr;
    NavButton* m_splitHorizontal = nullptr;
    NavButton* m_unsplit = nullptr;
    NavButton* m_pointer = nullptr;
    NavButton* m_select = nullptr;
    NavButton* m_pan = nullptr;
    NavButton* m_zoomRectangle = nullptr;
    NavButton* m_singlePage = nullptr;
    NavButton* m_continuous = nullptr;
    NavButton* m_twoPages = nullptr;
    NavButton* m_firstPage = nullptr;
    NavButton* m_previousPage = nullptr;
    NavButton* m_nextPage = nullptr;
    NavButton* m_lastPage = nullptr;
    NavButton* m_previousView = nullptr;
    NavButton* m_nextView = nullptr;
    NavButton* m_sync = nullptr;
};

} // namespace kestrin
