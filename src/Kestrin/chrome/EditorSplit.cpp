/*
 * Arranges one session's editor: side panels around the document column, with the navigation bar,
 * dock and status bar below. The workspace holds the state. Panel buttons, drags and selections
 * write to it, and its change signals come back to the show methods and applySizes, which make the
 * widgets match. The document column holds either the tiled view or a single canvas with an
 * optional follower. Widgets being replaced go through retire(), which first lifts the session's
 * thumbnail grid out of them, and hosts are stopped before their canvases go. The resize handles
 * lie outside the layouts, so placeHandles() moves them after geometry changes.
 */
#include "chrome/EditorSplit.h"

#include "canvas/FollowerPDFRepresentable.h"
#include "canvas/MarkupPDFRepresentable.h"
#include "canvas/PromptSheets.h"
#include "chrome/BottomDock.h"
#include "chrome/NavigationBar.h"
#include "chrome/PanelContainer.h"
#include "chrome/PanelStrip.h"
#include "chrome/StatusBar.h"
#include "chrome/TiledDocumentsView.h"
#include "session/DocumentSession.h"
#include "thumbnails/ThumbnailGrid.h"
#include "widgets/EdgeResizeHandle.h"
#include "widgets/KestrinTheme.h"
#include "widgets/SystemColors.h"
#include "workspace/WorkspaceModel.h"

#include <QEvent>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

using ostrel::SidePanel;

const QList<int> zoomStops = {25, 50, 75, 100, 125, 150, 200, 400};

// Bounds in pixels for panel drags. The two side minimums also limit how far applySizes shrinks a
// panel.
constexpr double leftMin = 160, leftMax = 480;
constexpr double rightMin = 240, rightMax = 520;
constexpr double bottomMin = 110, bottomMax = 480;
// Half the narrowest window: side panels give way before the document gets narrower.
constexpr int minimumCanvasWidth = 480;

// Max with the lower bound first, then min with the upper.
double clamped(double value, double low, double high) {
    // If the bounds cross, the upper one wins: clamped(200, 160, 150) gives max 200, then min 150.
    // std::clamp does not allow such bounds.
    return std::min(std::max(value, low), high);
}

int pixels(double size) {
    return int(std::lround(size));
}

template <std::size_t N>
QList<SidePanel> rail(const std::array<SidePanel, N>& panels) {
    return QList<SidePanel>(panels.begin(), panels.end());
}

// The host of a new markup canvas of the session, fed the functions given. Its canvas draws the
// workspace's grid and shows the tool's cursor as soon as the tool changes.
MarkupPDFRepresentable* hostCanvas(DocumentSession& session, WorkspaceModel& workspace,
                                   MarkupPDFRepresentable::Functions functions, QWidget* parent) {
    auto* host = new MarkupPDFRepresentable(session);
    host->setFunctions(std::move(functions));
    host->setShowsGrid(workspace.showGrid());
    MarkupPDFView* canvas = host->makeView(parent);
    // Pages sit on the canvas colour edge to edge, without a sunken frame.
    canvas->setFrameShape(QFrame::NoFrame);
    // The host goes with its canvas.
    host->setParent(canvas);
    // The host is the context object, so both connections end when stopHosts deletes it, even
    // while its canvas lives on for a moment.
    QObject::connect(&workspace, &WorkspaceModel::showGridChanged, host,
                     [host, ws = &workspace] { host->setShowsGrid(ws->showGrid()); });
    QObject::connect(&workspace, &WorkspaceModel::toolChanged, host, &MarkupPDFRepresentable::update);
    return host;
}

// The canvas of a tiled pane: asking for the properties also makes its document the active one,
// once the gesture that asked is over.
QWidget* paneCanvas(DocumentSession& session, WorkspaceModel& workspace) {
    MarkupPDFRepresentable::Functions functions = MarkupPDFRepresentable::workspaceFunctions(workspace, session);
    // The functions are needed before the canvas exists, so the callback shares an empty pointer
    // that is filled in below. Being a QPointer it turns null when the canvas is destroyed, and
    // the walk up the parents then ends at once.
    const auto canvas = std::make_shared<QPointer<QWidget>>();
    functions.onShowProperties = [ws = QPointer<WorkspaceModel>(&workspace), canvas] {
        if (!ws) {
            return;
        }
        ws->setRightPanel(SidePanel::properties);
        // The canvas is created without a parent, so its pane can be found only at call time, by
        // climbing from wherever it has been placed.
        for (QWidget* w = *canvas; w; w = w->parentWidget()) {
            if (auto* pane = qobject_cast<TiledPane*>(w)) {
                pane->activate();
                break;
            }
        }
    };
    MarkupPDFView* view = hostCanvas(session, workspace, std::move(functions), nullptr)->view();
    *canvas = view;
    return view;
}

// Stops every host under `root` and lets go of its canvas: another layout takes the sessions.
void stopHosts(QObject* root) {
    for (MarkupPDFRepresentable* host : root->findChildren<MarkupPDFRepresentable*>()) {
        DocumentSession* session = host->session();
        // Detach only while the session still points at this canvas; if another layout has already
        // attached its own, that one must stay.
        if (session && host->view() && session->pdfView() == host->view()) {
            session->attachPDFView(nullptr);
        }
        delete host;
    }
    qDeleteAll(root->findChildren<FollowerPDFRepresentable*>());
}

} // namespace

EditorSplit::EditorSplit(DocumentSession& session, WorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), m_session(session), m_sessionAlive(&session), m_workspace(workspace) {
    const auto toggle = [this](SidePanel panel) { m_workspace.toggle(panel); };

    m_mainRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_mainRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_leftStrip = new PanelStrip(rail(ostrel::leftRail), workspace.leftPanel(), toggle, m_mainRow);
    m_leftArea = new QWidget(m_mainRow);
    m_leftArea->setObjectName(QStringLiteral("leftPanelArea"));
    auto* leftLayout = new QVBoxLayout(m_leftArea);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(m_mainRow);
    m_column->setObjectName(QStringLiteral("documentColumn"));
    m_column->setAutoFillBackground(true);
    QPalette canvasColors = m_column->palette();
    canvasColors.setColor(QPalette::Window, KestrinTheme::canvas());
    m_column->setPalette(canvasColors);
    // Panels give way to the document down to their minimum widths (applySizes); below that the
    // document is squeezed, never the panels or the bars below.
    m_column->setMinimumWidth(1);
    auto* columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_rightArea = new QWidget(m_mainRow);
    m_rightArea->setObjectName(QStringLiteral("rightPanelArea"));
    auto* rightLayout = new QVBoxLayout(m_rightArea);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightStrip = new PanelStrip(rail(ostrel::rightRail), workspace.rightPanel(), toggle, m_mainRow);
    row->addWidget(m_leftStrip);
    row->addWidget(m_leftArea);
    row->addWidget(m_column, 1);
    row->addWidget(m_rightArea);
    row->addWidget(m_rightStrip);

    m_navigationBar = new NavigationBar(session, workspace, zoomStops, this);
    // The strips pass clicks to toggle(), the dock to setBottomPanel(), so choosing the shown tab
    // again asks for the same panel instead of toggling it. Hiding is left to the chevron, which
    // toggles whichever panel is shown.
    m_dock = new BottomDock(
        workspace.bottomPanel(), [this](SidePanel panel) { m_workspace.setBottomPanel(panel); },
        [this] {
            if (const std::optional<SidePanel> shown = m_workspace.bottomPanel()) {
                m_workspace.toggle(*shown);
            }
        },
        this);
    m_statusBar = new StatusBar(session, workspace, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_mainRow->setMinimumHeight(1);
    column->addWidget(m_mainRow, 1);
    column->addWidget(m_navigationBar);
    column->addWidget(m_dock);
    column->addWidget(m_statusBar);

    buildHandles();
    for (QWidget* watched : {m_leftArea, m_rightArea, static_cast<QWidget*>(m_navigationBar), m_mainRow}) {
        watched->installEventFilter(this);
    }

    connect(&workspace, &WorkspaceModel::leftPanelChanged, this, [this] { showSidePanel(Side::left); });
    connect(&workspace, &WorkspaceModel::rightPanelChanged, this, [this] { showSidePanel(Side::right); });
    connect(&workspace, &WorkspaceModel::bottomPanelChanged, this, &EditorSplit::showBottomPanel);
    connect(&workspace, &WorkspaceModel::leftPanelWidthChanged, this, &EditorSplit::applySizes);
    connect(&workspace, &WorkspaceModel::rightPanelWidthChanged, this, &EditorSplit::applySizes);
    connect(&workspace, &WorkspaceModel::bottomPanelHeightChanged, this, &EditorSplit::applySizes);
    // Later selections only: mounting with a selection leaves the right edge alone.
    connect(&session, &DocumentSession::selectionChanged, this, [this] {
        if (!m_session.selection().isEmpty()) {
            m_workspace.setRightPanel(SidePanel::properties);
        }
    });

    connect(&workspace, &WorkspaceModel::tileModeChanged, this, &EditorSplit::showDocumentColumn);
    connect(&workspace, &WorkspaceModel::splitModeChanged, this, &EditorSplit::showDocumentColumn);
    connect(&workspace, &WorkspaceModel::syncViewsChanged, this, [this] {
        if (m_followerHost) {
            m_followerHost->setSync(m_workspace.syncViews());
        }
    });

    // This session's tool requests; the workspace takes any left pending, of every session.
    connect(&session, &DocumentSession::toolRequestChanged, this, [this] {
        if (const std::optional<ostrel::EditorTool> tool = m_session.toolRequest()) {
            // Cleared before it is acted on: should the signal come again meanwhile, the handler
            // finds no request and the tool is not selected twice.
            m_session.setToolRequest(std::nullopt);
            m_workspace.selectTool(*tool);
        }
    });

    // The signals report later changes only, so the state the workspace already has is applied
    // once by hand.
    showSidePanel(Side::left);
    showSidePanel(Side::right);
    showBottomPanel();
    applySizes();
    showDocumentColumn();

    // This session's questions only; another document's wait until it is the active one.
    m_prompts = new PromptSheets(this, this);
    m_prompts->attach(&session);
}

EditorSplit::~EditorSplit() {
    // The session's own widgets outlive this layout.
    for (QWidget* body : {static_cast<QWidget*>(m_leftContainer.data()), static_cast<QWidget*>(m_rightContainer.data()), m_dock->body()}) {
        if (body) {
            rescueSessionWidgets(body);
        }
    }
}

PanelContainer* EditorSplit::leftContainer() const {
    return m_leftContainer;
}

PanelContainer* EditorSplit::rightContainer() const {
    return m_rightContainer;
}

// Each drag stores the starting size at its first step and adds the translation to it, so the
// translation is the whole distance since the drag began, not the last step. The origin is cleared
// at the end, and sizes are persisted there, not at each step.
void EditorSplit::buildHandles() {
    m_leftHandle = new EdgeResizeHandle(
        EdgeResizeHandle::Axis::sideways, QStringLiteral("Resize left panel"),
        [this](QPoint translation) {
            if (!m_leftWidthDragOrigin) {
                // The width on screen, which applySizes may have made smaller than the stored one.
                // Stored 300 and shown as 220 with the column at its minimum, a drag of 10 to the
                // left gives 210; from the stored width it would give 290, be limited to 220, and
                // the edge would not follow the pointer.
                m_leftWidthDragOrigin = double(m_leftArea->width());
            }
            m_workspace.setLeftPanelWidth(clamped(*m_leftWidthDragOrigin + translation.x(), leftMin,
                                                  std::min(leftMax, widestPanel(m_leftArea))));
        },
        [this] {
            m_leftWidthDragOrigin.reset();
            m_workspace.persistPanelSizes();
        },
        this);
    m_rightHandle = new EdgeResizeHandle(
        EdgeResizeHandle::Axis::sideways, QStringLiteral("Resize right panel"),
        [this](QPoint translation) {
            if (!m_rightWidthDragOrigin) {
                m_rightWidthDragOrigin = double(m_rightArea->width());
            }
            // Subtracted, because this panel's free edge is on its left: dragging left by 30 makes
            // 300 into 330, if there is room.
            m_workspace.setRightPanelWidth(clamped(*m_rightWidthDragOrigin - translation.x(), rightMin,
                                                   std::min(rightMax, widestPanel(m_rightArea))));
        },
        [this] {
            m_rightWidthDragOrigin.reset();
            m_workspace.persistPanelSizes();
        },
        this);
    m_bottomHandle = new EdgeResizeHandle(
        EdgeResizeHandle::Axis::upDown, QStringLiteral("Resize bottom panel"),
        [this](QPoint translation) {
            if (!m_bottomHeightDragOrigin) {
                m_bottomHeightDragOrigin = m_workspace.bottomPanelHeight();
            }
            m_workspace.setBottomPanelHeight(
                clamped(*m_bottomHeightDragOrigin - translation.y(), bottomMin, bottomMax));
        },
        [this] {
            m_bottomHeightDragOrigin.reset();
            m_workspace.persistPanelSizes();
        },
        this);
    m_leftHandle->setObjectName(QStringLiteral("leftPanelResizeHandle"));
    m_rightHandle->setObjectName(QStringLiteral("rightPanelResizeHandle"));
    m_bottomHandle->setObjectName(QStringLiteral("bottomDockResizeHandle"));
}

MarkupPDFView* EditorSplit::canvas() const {
    // While tiled, this session's canvas is inside the pane with its id; null if no pane has it.
    // Otherwise it is the single canvas.
    if (m_tiled) {
        for (TiledPane* pane : m_tiled->panes()) {
            if (pane->id() == m_session.id()) {
                return qobject_cast<MarkupPDFView*>(pane->canvas());
            }
        }
        return nullptr;
    }
    return m_canvas;
}

TiledDocumentsView* EditorSplit::tiledView() const {
    return m_tiled;
}

PdfView* EditorSplit::follower() const {
    return m_followerHost ? m_followerHost->view() : nullptr;
}

// Leaves the widgets standing but cuts them off from the session, so another layout can attach its
// own canvas and prompts.
void EditorSplit::stopFeeding() {
    stopHosts(this);
    m_prompts->attach(nullptr);
}

// Switches between tiles and the single layout, taking the old one apart before the new one is
// built so that the old canvas has let go of the session by then. A layout already in place is
// kept, so repeated calls do not rebuild it. Tiling outranks the split: while tiles are shown a
// split mode change has no effect, and showSplit() applies it after untiling.
void EditorSplit::showDocumentColumn() {
    if (m_workspace.tileMode() != ostrel::TileMode::none) {
        if (m_single) {
            stopHosts(m_single);
            retire(m_single);
            m_single = nullptr;
        }
        if (!m_tiled) {
            m_tiled = new TiledDocumentsView(
                m_workspace, [this](DocumentSession& session) { return paneCanvas(session, m_workspace); }, m_column);
            m_column->layout()->addWidget(m_tiled);
            m_tiled->show();
        }
        return;
    }
    if (m_tiled) {
        stopHosts(m_tiled);
        retire(m_tiled);
        m_tiled = nullptr;
    }
    if (!m_single) {
        m_single = new QWidget(m_column);
        auto* panes = new QBoxLayout(QBoxLayout::LeftToRight, m_single);
        panes->setContentsMargins(0, 0, 0, 0);
        panes->setSpacing(0);
        m_canvas = hostCanvas(m_session, m_workspace, MarkupPDFRepresentable::workspaceFunctions(m_workspace, m_session),
                              m_single)
                       ->view();
        panes->addWidget(m_canvas, 1);
        m_column->layout()->addWidget(m_single);
        m_single->show();
    }
    showSplit();
}

void EditorSplit::showSplit() {
    // m_single must exist; its layout was made as a QBoxLayout in showDocumentColumn, which the
    // cast relies on.
    auto* panes = static_cast<QBoxLayout*>(m_single->layout());
    const ostrel::SplitMode mode = m_workspace.splitMode();
    if (mode == ostrel::SplitMode::none) {
        if (PdfView* view = follower()) {
            stopHosts(view);
            retire(view);
        }
        if (m_divider) {
            retire(m_divider);
        }
        return;
    }
    // The canvas leads, on the left or on top.
    const bool sideBySide = mode == ostrel::SplitMode::vertical;
    panes->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (!m_divider) {
        m_divider = new QWidget(m_single);
        m_divider->setObjectName(QStringLiteral("splitDivider"));
        m_divider->setAutoFillBackground(true);
        QPalette colors = m_divider->palette();
        colors.setColor(QPalette::Window, systemColor(SystemColor::separator));
        m_divider->setPalette(colors);
        panes->addWidget(m_divider);
    }
    // Undo the last direction's fixed size first. Going from vertical to horizontal, the old fixed
    // width of 1 would otherwise stay beside the new fixed height and leave a dot instead of a
    // line.
    m_divider->setMinimumSize(0, 0);
    m_divider->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (sideBySide) {
        m_divider->setFixedWidth(1);
    } else {
        m_divider->setFixedHeight(1);
    }
    if (!m_followerHost) {
        auto* host = new FollowerPDFRepresentable(m_session);
        host->setSync(m_workspace.syncViews());
        PdfView* view = host->makeView(m_single);
        view->setFrameShape(QFrame::NoFrame);
        host->setParent(view);
        m_followerHost = host;
        panes->addWidget(view, 1);
        view->show();
    }
    m_divider->show();
}

void EditorSplit::showSidePanel(Side side) {
    const bool isLeft = side == Side::left;
    const std::optional<SidePanel> panel = isLeft ? m_workspace.leftPanel() : m_workspace.rightPanel();
    (isLeft ? m_leftStrip : m_rightStrip)->setSelected(panel);
    std::optional<SidePanel>& shown = isLeft ? m_leftShown : m_rightShown;
    QPointer<PanelContainer>& container = isLeft ? m_leftContainer : m_rightContainer;
    QWidget* area = isLeft ? m_leftArea : m_rightArea;
    // Before applySizes, which counts an area only if it is not hidden.
    area->setVisible(panel.has_value());
    // The other panel may have room again, or have to give some.
    applySizes();
    if (shown == panel && (container || !panel)) {
        placeHandles();
        return;
    }
    if (container) {
        // Retired before panelBody runs below, so the session's thumbnail grid is free for the new
        // body to take.
        retire(container);
        container = nullptr;
    }
    shown = panel;
    if (panel) {
        const SidePanel value = *panel;
        container = new PanelContainer(ostrel::title(value), [this, value] { m_workspace.toggle(value); },
                                       panelBody(value, m_session, m_workspace), area);
        area->layout()->addWidget(container);
    }
    placeHandles();
}

void EditorSplit::showBottomPanel() {
    const std::optional<SidePanel> panel = m_workspace.bottomPanel();
    m_dock->setSelected(panel);
    m_dock->setVisible(panel.has_value());
    m_bottomHandle->setVisible(panel.has_value());
    if (m_bottomShown == panel && (m_dock->body() || !panel)) {
        return;
    }
    // Taken out here instead of letting setBody delete it, since retire() first saves the
    // thumbnail grid that may sit inside.
    if (QWidget* old = m_dock->takeBody()) {
        retire(old);
    }
    m_bottomShown = panel;
    if (panel) {
        m_dock->setBody(panelBody(*panel, m_session, m_workspace));
    }
    placeHandles();
}

void EditorSplit::applySizes() {
    // The stored widths stay as they are: a wider window shows them again.
    double left = m_workspace.leftPanelWidth();
    double right = m_workspace.rightPanelWidth();
    // isHidden() tells whether the area was switched off, even before the window appears;
    // isVisible() would be false for both until then.
    const bool leftShown = !m_leftArea->isHidden();
    const bool rightShown = !m_rightArea->isHidden();
    // Before the row is shown its width means nothing; its first resize comes back here.
    if (m_mainRow->isVisible()) {
        const double room = m_mainRow->width() - m_leftStrip->minimumWidth() - m_rightStrip->minimumWidth() -
                            minimumCanvasWidth;
        // Left 300 and right 400 with room for 520 are 180 over. They have 140 and 160 to spare
        // above their minimums, so left gives 180 * 140 / 300 = 84 and right 96, leaving 216 and
        // 304, together 520. If over exceeds the spare sum, both stop at their minimums and the
        // column falls below minimumCanvasWidth.
        const double over = (leftShown ? left : 0) + (rightShown ? right : 0) - room;
        const double leftSpare = leftShown ? std::max(0.0, left - leftMin) : 0;
        const double rightSpare = rightShown ? std::max(0.0, right - rightMin) : 0;
        if (over > 0 && leftSpare + rightSpare > 0) {
            // Each panel gives way in proportion to what it has above its own minimum.
            const double cut = std::min(over, leftSpare + rightSpare);
            left -= cut * leftSpare / (leftSpare + rightSpare);
            right -= cut * rightSpare / (leftSpare + rightSpare);
        }
    }
    m_leftArea->setFixedWidth(pixels(left));
    m_rightArea->setFixedWidth(pixels(right));
    m_dock->setFixedHeight(pixels(m_workspace.bottomPanelHeight()));
}

double EditorSplit::widestPanel(const QWidget* area) const {
    // The panel may take what the column has above its minimum. A panel of 200 beside a column of
    // 600 may grow to 320; beside a column of 480 or less it can only shrink.
    return area->width() + std::max(0, m_column->width() - minimumCanvasWidth);
}

void EditorSplit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHandles();
}

bool EditorSplit::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
        if (watched == m_mainRow) {
            applySizes();
        }
        placeHandles();
        break;
    case QEvent::Move:
    case QEvent::Hide:
        placeHandles();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void EditorSplit::placeHandles() {
    if (!m_leftHandle) {
        return;
    }
    const int half = EdgeResizeHandle::thickness / 2;
    const QRect row = m_mainRow->geometry();
    // Each handle straddles its edge, half over the panel and half over its neighbour.
    const bool leftShown = m_leftContainer && !m_leftArea->isHidden();
    m_leftHandle->setVisible(leftShown);
    if (leftShown) {
        // QRect::right() is the last column inside, hence the 1: an area at x 40 and 200 wide ends
        // at 239, so its edge is 240. The area's geometry is relative to the row, so the row's
        // left is added.
        const int edge = row.left() + m_leftArea->geometry().right() + 1;
        m_leftHandle->setGeometry(edge - half, row.top(), EdgeResizeHandle::thickness, row.height());
        m_leftHandle->raise();
    }
    const bool rightShown = m_rightContainer && !m_rightArea->isHidden();
    m_rightHandle->setVisible(rightShown);
    if (rightShown) {
        const int edge = row.left() + m_rightArea->geometry().left();
        m_rightHandle->setGeometry(edge - half, row.top(), EdgeResizeHandle::thickness, row.height());
        m_rightHandle->raise();
    }
    if (m_workspace.bottomPanel()) {
        // Along the navigation bar's top, not the dock's: the bar sits between the document and
        // the dock and moves with the dock's height. showBottomPanel sets the visibility.
        m_bottomHandle->setGeometry(0, m_navigationBar->geometry().top() - half, width(),
                                    EdgeResizeHandle::thickness);
        m_bottomHandle->raise();
    }
}

void EditorSplit::rescueSessionWidgets(QWidget* body) {
    // m_session is a reference and cannot tell that the session has gone, so it must not be
    // touched before this check.
    if (!m_sessionAlive) {
        return;
    }
    if (ThumbnailGrid* grid = m_session.thumbnailGrid()) {
        auto* gridWidget = qobject_cast<QWidget*>(grid->gridObject());
        // Another panel may be holding the grid by now; take it only out of the body that is
        // going.
        if (gridWidget && body->isAncestorOf(gridWidget)) {
            gridWidget->hide();
            gridWidget->setParent(nullptr);
        }
    }
}

// The body may be the one whose button led here: a container's close callback toggles the panel,
// which comes back through showSidePanel. Deleting it later lets that click finish. The grid has
// to be lifted out before anything else, or it would be deleted with the body.
void EditorSplit::retire(QWidget* body) {
    rescueSessionWidgets(body);
    body->hide();
    if (QWidget* holder = body->parentWidget(); holder && holder->layout()) {
        holder->layout()->removeWidget(body);
    }
    // Gone on the next turn, or with this layout if that comes first: its panels hold the
    // workspace and the session, which may not outlive the layout by much.
    body->setParent(this);
    body->deleteLater();
}

} // namespace kestrin
