#pragma once

#include "canvas/PdfView.h"
#include "markup/Markup.h"
#include "markup/MarkupStatus.h"
#include "session/PdfViewPort.h"
#include "tools/EditorTool.h"
#include "tools/ToolContext.h"
#include "view/ViewCommand.h"

#include <QCursor>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;

namespace kestrin {

class DocumentSession;

// The markup canvas: the PDF view on which the user draws. It owns no document state: every
// press, drag, release and move over a page becomes one pointer operation of the session, with
// the page index, the point in that page's space and a tool context taken fresh for the event;
// the session decides what the gesture does and asks the canvas to redraw. The canvas itself
// decides only when a press pans the view instead, which keys it answers, and when to ask for
// the properties panel. It draws the session's overlays (grid, gesture, hover, selection,
// readout) over the pages and picks the cursor that says what a press would do.
//
// While a gesture runs, its events stay on the gesture's page: points over another page or a
// gap are taken into the gesture page's space, so a drag never jumps between pages.
//
// The session drives the view through queued view commands (apply). Main thread only.
class MarkupPDFView : public PdfView, public PdfViewPort {
    Q_OBJECT
public:
    // Zoom steps, the fit-width margin and the zoom-to inset, in view points.
    static constexpr double kZoomStep = 1.25;
    static constexpr double kFitWidthMargin = 28;
    static constexpr double kZoomToInset = 24;
    // Ctrl+wheel zoom factors per event.
    static constexpr double kWheelZoomIn = 1.08;
    static constexpr double kWheelZoomOut = 0.92;

    explicit MarkupPDFView(QWidget* parent = nullptr);

    // The canvas's display settings: continuous pages, zoom 0.1 to 8, auto-scaling on, the
    // grey-blue background.
    void configureNewDocument();

    // Carries out one view command. A command naming a page the document lacks does nothing
    // at all, zoom included. Going to a point centres it, clamped to the scroll range.
    void apply(const ostrel::ViewCommand& command);

    // The session whose markups the canvas shows (held weakly); nothing is drawn of it until
    // requestRedraw.
    void setSession(DocumentSession* session);
    DocumentSession* session() const;

    // What the host hands the canvas. The provider is called once per handled event; until one
    // is set it gives the pointer tool with the rectangle's standard style. The callbacks do
    // nothing until set.
    void setToolContextProvider(std::function<ostrel::ToolContext()> provider);
    void setOnToolChange(std::function<void(ostrel::EditorTool)> callback);
    void setOnAddToGearbin(std::function<void(const ostrel::Markup&)> callback);
    void setOnStatus(std::function<void(ostrel::MarkupStatus)> callback);
    void setOnShowProperties(std::function<void()> callback);
    ostrel::ToolContext providedToolContext() const { return m_toolContextProvider(); }

    // The page grid over the current page, every 18 page points.
    bool showsGrid() const { return m_showsGrid; }
    void setShowsGrid(bool shows);

    // While a pan drag runs: the pointer's last global position.
    std::optional<QPoint> panAnchor() const { return m_panAnchor; }

    // The cursor a press at this viewport point would promise, for this tool context.
    QCursor resolveCursor(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers) const;
    // Sets the resolved cursor for where the pointer is now.
    void cursorUpdate();
    // For tools other than pointer and select, the tool's cursor over the whole canvas (the host
    // calls this whenever it updates the canvas, so a tool change shows at once).
    void resetCursorRects();

    // The context menu of a secondary click at this viewport point: none without a session, a
    // page or a markup under the point. A clicked markup outside the selection first becomes the
    // whole selection. Built anew for every request.
    std::unique_ptr<QMenu> menuFor(const QPointF& viewPoint, Qt::KeyboardModifiers modifiers);
    // The menu's actions; all but properties need a session.
    void propertiesMenu();
    void editTextMenu();
    void gearbinMenu();
    // `data` is a status's raw value; anything else does nothing.
    void statusMenu(const QVariant& data);
    void lockMenu();
    void frontMenu();
    void backMenu();
    void deleteMenu();

    // The outline the hover overlay strokes, in page space, with the markup's rotation applied.
    static QList<ostrel::Vec2> hoverOutline(const ostrel::Markup& markup);

    // PdfViewPort. A redraw takes value copies of the session's displayed markups and the
    // object numbers MuPDF must leave out; tiles whose markups did not change are kept.
    void requestRedraw() override;
    void relayoutDocument() override { relayout(); }
    void goToPageNow(int pageIndex) override { goToPage(pageIndex); }
    std::optional<int> currentPageIndex() const override;
    double scaleFactor() const override { return PdfView::scaleFactor(); }
    bool autoScales() const override { return PdfView::autoScales(); }
    QObject* viewObject() override { return this; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintOverPages(QPainter& painter) override;

private:
    struct PageHit {
        int page = -1;
        ostrel::Vec2 point;
    };

    ostrel::ToolContext contextFor(Qt::KeyboardModifiers modifiers) const;
    std::optional<PageHit> pageHit(const QPointF& viewPoint) const;
    // The page of the gesture in progress, when there is one: drags, moves and releases go there.
    std::optional<PageHit> gestureHit(const QPointF& viewPoint) const;
    bool hitsInteractiveMarkup(const PageHit& hit, const ostrel::ToolContext& context) const;
    bool isActivelyPanning(const ostrel::ToolContext& context) const;
    void press(QMouseEvent* event, int clickCount);
    void startPan(const QPoint& globalPosition);
    void pan(const QPoint& by);
    void setCanvasCursor(const QCursor& cursor);
    void showPropertiesIfSelected();

    void drawGrid(QPainter& painter) const;
    void drawGesture(QPainter& painter) const;
    void drawHover(QPainter& painter) const;
    void drawSelection(QPainter& painter) const;
    void drawReadout(QPainter& painter) const;

    QPointer<DocumentSession> m_session;
    QMetaObject::Connection m_finishImport;
    std::function<ostrel::ToolContext()> m_toolContextProvider;
    std::function<void(ostrel::EditorTool)> m_onToolChange;
    std::function<void(const ostrel::Markup&)> m_onAddToGearbin;
    std::function<void(ostrel::MarkupStatus)> m_onStatus;
    std::function<void()> m_onShowProperties;
    bool m_showsGrid = false;
    std::optional<QPoint> m_panAnchor;
    // Qt reports one double click, not the clicks after it: those are counted here.
    int m_clickCount = 0;
    quint64 m_lastPressTime = 0;
};

} // namespace kestrin
