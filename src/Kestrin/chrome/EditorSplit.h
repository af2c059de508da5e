#pragma once

#include "view/SidePanel.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace kestrin {

class BottomDock;
class DocumentSession;
class EdgeResizeHandle;
class FollowerPDFRepresentable;
class MarkupPDFView;
class NavigationBar;
class PanelContainer;
class PanelStrip;
class PdfView;
class PromptSheets;
class StatusBar;
class TiledDocumentsView;
class WorkspaceModel;

// The layout of the active document under the toolbar and the tabs: the left panel strip and
// panel, the document column, the right panel and strip; under them the navigation bar, the
// bottom dock and the status bar. Built for one session and dropped when another becomes
// active, so everything it holds (drag origins, panel bodies and their choices) starts fresh.
//
// Which panel each edge shows and how large it is lives in the workspace; this view follows
// its signals in place. Where the window is too narrow for the stored widths, the side panels
// are shown narrower (never below their minimum widths) so that the document keeps 480 pixels.
// A panel body is made when its edge shows it and deleted later when the edge shows another or
// collapses (never inside the click that caused it); a widget the session keeps (its thumbnail
// grid) is taken out of the body first.
//
// The document column shows the session's markup canvas, made and fed by its host with the
// workspace's tool, grid and services, alone or beside a follower pane; while the workspace
// tiles its documents it shows them all instead. The session's text, depth and calibration
// questions are asked in sheets over the window.
//
// A new selection in the session shows the Properties panel on the right edge; a tool the
// session asks for is taken and selected at once.
// The session and the workspace must outlive the view. Main thread only.
class EditorSplit : public QWidget {
    Q_OBJECT
  public:
    EditorSplit(DocumentSession& session, WorkspaceModel& workspace, QWidget* parent = nullptr);
    ~EditorSplit() override;

    // A new view of the panel for the session, its own choices at their defaults. Every side
    // panel has one case here.
    static QWidget* panelBody(ostrel::SidePanel panel, DocumentSession& session, WorkspaceModel& workspace);

    // The session's markup canvas: the column's own, or its pane's while tiled.
    MarkupPDFView* canvas() const;
    // The second pane of a split column; null otherwise.
    PdfView* follower() const;
    // Every document at once; null unless the workspace tiles them.
    TiledDocumentsView* tiledView() const;
    PromptSheets* promptSheets() const { return m_prompts; }

    // The canvases stop following their sessions: this layout is about to go, and another
    // takes over its sessions.
    void stopFeeding();

    DocumentSession& session() const { return m_session; }
    PanelStrip* leftStrip() const { return m_leftStrip; }
    PanelStrip* rightStrip() const { return m_rightStrip; }
    // The frames of the shown side panels; null while their edge is collapsed.
    PanelContainer* leftContainer() const;
    PanelContainer* rightContainer() const;
    QWidget* leftArea() const { return m_leftArea; }
    QWidget* rightArea() const { return m_rightArea; }
    QWidget* documentColumn() const { return m_column; }
    BottomDock* bottomDock() const { return m_dock; }
    NavigationBar* navigationBar() const { return m_navigationBar; }
    StatusBar* statusBar() const { return m_statusBar; }
    EdgeResizeHandle* leftHandle() const { return m_leftHandle; }
    EdgeResizeHandle* rightHandle() const { return m_rightHandle; }
    EdgeResizeHandle* bottomHandle() const { return m_bottomHandle; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Side { left, right };

    void buildHandles();
    void showDocumentColumn();
    void showSplit();
    void showSidePanel(Side side);
    void showBottomPanel();
    // Shows the workspace's panel sizes, the side panels narrower while the document column
    // would otherwise have less than its minimum width.
    void applySizes();
    // The widest a panel area may be dragged while the document keeps its minimum width.
    double widestPanel(const QWidget* area) const;
    void placeHandles();
    // Takes out what the session keeps, hides the body and deletes it once control returns.
    void retire(QWidget* body);
    // Takes the widgets the session keeps (its thumbnail grid) out of a body that goes.
    void rescueSessionWidgets(QWidget* body);

    DocumentSession& m_session;
    // A closed tab's session can go before its layout, which is deleted later.
    QPointer<DocumentSession> m_sessionAlive;
    WorkspaceModel& m_workspace;

    PanelStrip* m_leftStrip = nullptr;
    PanelStrip* m_rightStrip = nullptr;
    QWidget* m_leftArea = nullptr;
    QWidget* m_rightArea = nullptr;
    QPointer<PanelContainer> m_leftContainer;
    QPointer<PanelContainer> m_rightContainer;
    std::optional<ostrel::SidePanel> m_leftShown;
    std::optional<ostrel::SidePanel> m_rightShown;
    std::optional<ostrel::SidePanel> m_bottomShown;
    QWidget* m_mainRow = nullptr;
    QWidget* m_column = nullptr;
    // The canvas alone or split with the follower, while not tiled.
    QPointer<QWidget> m_single;
    QPointer<MarkupPDFView> m_canvas;
    QPointer<QWidget> m_divider;
    QPointer<FollowerPDFRepresentable> m_followerHost;
    QPointer<TiledDocumentsView> m_tiled;
    PromptSheets* m_prompts = nullptr;
    NavigationBar* m_navigationBar = nullptr;
    BottomDock* m_dock = nullptr;
    StatusBar* m_statusBar = nullptr;

    EdgeResizeHandle* m_leftHandle = nullptr;
    EdgeResizeHandle* m_rightHandle = nullptr;
    EdgeResizeHandle* m_bottomHandle = nullptr;
    // The size an edge had when its drag began; absent between drags.
    std::optional<double> m_leftWidthDragOrigin;
    std::optional<double> m_rightWidthDragOrigin;
    std::optional<double> m_bottomHeightDragOrigin;
};

} // namespace kestrin
