#pragma once

#include <QList>
#include <QPointer>
#include <QToolButton>

class QMenu;

namespace kestrin {

class DocumentSession;
class WorkspaceModel;

// The page-scale pull-down of the navigation bar and the measurements panel. Its text is the
// current page's scale label on one line, whole at the width it asks for and cut at the end to
// a narrower width the host gives it (the host sets a maximum width; the button's minimum is
// nothing); a cut label has the whole one as its tooltip.
//
// The items are built each time the menu opens: "Calibrate…" selects the calibrate tool;
// "Apply This Scale to All Pages" is there only when the current page has a scale as the menu
// opens, and copies that scale, as it was then, to every page the document has when chosen;
// "Clear This Page" and "Clear All Pages" act on the page current when chosen; one submenu per
// preset group sets a preset on the current page only. Every change goes through the session,
// one undo step each.
//
// Holds the session weakly (its items do nothing once it is gone); the workspace must outlive
// the button. Main thread only.
class ScaleMenu : public QToolButton {
    Q_OBJECT
  public:
    ScaleMenu(DocumentSession& session, WorkspaceModel& workspace, QWidget* parent = nullptr);

    // The label as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refreshLabel();
    void refreshToolTip();
    void buildItems();

    QPointer<DocumentSession> m_session;
    WorkspaceModel& m_workspace;
    QMenu* m_menu;
    QList<QMenu*> m_submenus;
};

} // namespace kestrin
