#pragma once

#include "view/TileMode.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace kestrin {

class DocumentSession;
class TiledPane;
class WorkspaceModel;

// Every open document at once, each in a pane of its own (a header with its name over a live
// canvas), side by side, stacked, in a grid or cascaded by the workspace's tile mode. A click in
// a pane makes its document the active one.
//
// The canvases come from the factory the owner gives, wired as the owner wires them. Since an
// activation rebuilds the whole editor layout, this view among it, a click activates only once
// it has been handled in full: the canvas finishes its gesture before it may be deleted.
// Follows the workspace in place; the workspace must outlive the view. Main thread only.
class TiledDocumentsView : public QWidget {
    Q_OBJECT
  public:
    using CanvasFactory = std::function<QWidget*(DocumentSession&)>;

    // Where a pane or an empty grid cell goes, and how high it is stacked.
    struct Placement {
        int document; // index in tab order; -1 for an empty grid cell
        QRectF frame;
        int stackOrder;
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    // The arrangement of `count` panes in a view of `size`; the pane of `activeIndex` lies on top
    // in a cascade.
    static QList<Placement> arrange(ostrel::TileMode mode, int count, QSizeF size, int activeIndex);

    TiledDocumentsView(WorkspaceModel& workspace, CanvasFactory canvasFactory, QWidget* parent = nullptr);

    QList<TiledPane*> panes() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void syncPanes();
    void place();

    WorkspaceModel& m_workspace;
    CanvasFactory m_canvasFactory;
    QList<QPointer<TiledPane>> m_panes;
};

// One document's pane: a 22-pixel header (the unsaved dot and the name) over its canvas, and
// an outline over both that lets the mouse through, accent blue and 2 pixels when active.
class TiledPane : public QWidget {
    Q_OBJECT
  public:
    TiledPane(DocumentSession& session, WorkspaceModel& workspace, QWidget* canvas, QWidget* parent = nullptr);

    QUuid id() const { return m_id; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QWidget* header() const { return m_header; }
    QWidget* canvas() const { return m_canvas; }
    QWidget* outline() const;
    bool showsDirtyDot() const;
    QString title() const;
    // Makes the pane's document the active one once the event being handled, or the press
    // under way in the canvas, is over.
    void activate();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refresh();
    void watch(QObject* object);
    // Makes this pane's document the active one once the event being handled is done.
    void activateLater();

    QPointer<DocumentSession> m_session;
    WorkspaceModel& m_workspace;
    QUuid m_id;
    bool m_active = false;
    // A left press in the pane is not yet released; its release activates.
    bool m_pressed = false;
    QWidget* m_header;
    QWidget* m_dot;
    class PaneTitle* m_title;
    QWidget* m_canvas;
    class PaneOutline* m_outline;
};

} // namespace kestrin
