/*
 * Shows the workspace's documents as panes and arranges them by its tile mode. syncPanes matches
 * panes to documents, reusing those it has, and ends in place(), which asks arrange() for frames
 * and applies position, visibility and stacking. arrange() is pure arithmetic on a mode, a count
 * and a size. Each pane filters the events of its canvas and header to notice a left click, then
 * activates its document through a zero timer, after the click has been delivered. The index of a
 * pane in m_panes equals its document's tab index, which is what placements refer to.
 */
#include "chrome/TiledDocumentsView.h"

#include "session/DocumentSession.h"
#include "widgets/KestrinTheme.h"
#include "widgets/SystemColors.h"
#include "widgets/TextStyles.h"
#include "workspace/WorkspaceModel.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

using ostrel::TileMode;

// Space between neighbouring panes, in logical pixels.
constexpr double gap = 1;
// How far each pane in a cascade is shifted right and down from the one before it.
constexpr double cascadeStep = 28;

// A small orange disc that a pane shows while its document has unsaved changes.
class Dot : public QWidget {
  public:
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(6, 6); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(systemColor(SystemColor::systemOrange));
        painter.drawEllipse(rect());
    }
};

// Rounds the edges instead of the size, so fractional widths do not add up to a drift. Three panes
// across 100 pixels are 32.67 wide and come out as pixels 0 to 32, 34 to 65 and 67 to 99, with one
// free pixel between them. The 1 is taken off because QRect's corner constructor counts the bottom
// right pixel as inside.
QRect pixelRect(const QRectF& frame) {
    return QRect(QPoint(int(std::lround(frame.left())), int(std::lround(frame.top()))),
                 QPoint(int(std::lround(frame.right())) - 1, int(std::lround(frame.bottom())) - 1));
}

} // namespace

// The pane's name, cut in the middle.
class PaneTitle : public QWidget {
  public:
    explicit PaneTitle(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    QString text;
    QColor color = Qt::white;
    // Depends on the current width, so it is worked out at each call, painting included, and never
    // stored.
    QString shownText() const { return fontMetrics().elidedText(text, Qt::ElideMiddle, width()); }
    // A minimum width of zero lets a narrow pane shrink below its name, which is then elided.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text), fontMetrics().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }
};

// Drawn over the pane; the mouse goes through to the canvas.
class PaneOutline : public QWidget {
  public:
    explicit PaneOutline(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    bool active = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const qreal width = active ? 2 : 1;
        QPen pen(active ? KestrinTheme::accent() : withOpacity(Qt::black, 0.35), width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen is centred on its path. Moving the path in by half the pen width, 1 for the active
        // outline and 0.5 for the other, keeps the whole stroke inside the widget.
        const qreal inset = width / 2;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
};

// Touches no widget. The mode none gives an empty list, which makes place() leave every pane
// hidden, and activeIndex matters in a cascade alone; -1 there means that no pane is lifted.
QList<TiledDocumentsView::Placement> TiledDocumentsView::arrange(TileMode mode, int count, QSizeF size,
                                                                 int activeIndex) {
    QList<Placement> placements;
    const double w = size.width();
    const double h = size.height();
    switch (mode) {
    case TileMode::none:
        break;
    case TileMode::vertical:
    case TileMode::horizontal: {
        // Without this the length below would be divided by zero.
        if (count == 0) {
            break;
        }
        const bool sideBySide = mode == TileMode::vertical;
        // The gaps are taken off before the division: three panes across 302 pixels get (302 - 2)
        // / 3 = 100 each, at 0, 101 and 202.
        const double length = ((sideBySide ? w : h) - gap * (count - 1)) / count;
        for (int k = 0; k < count; ++k) {
            const double offset = k * (length + gap);
            placements.append({k, sideBySide ? QRectF(offset, 0, length, h) : QRectF(0, offset, w, length), k});
        }
        break;
    }
    case TileMode::grid: {
        // The smallest square that holds all panes sets the columns, and the rows are count /
        // columns rounded up. Five documents give 3 columns, 2 rows and six cells, the last of
        // them empty. Zero documents give 1 column and 0 rows, so no cells, and the larger of rows
        // and 1 avoids a division by zero below.
        const int columns = count == 0 ? 1 : std::max(1, int(std::ceil(std::sqrt(double(count)))));
        const int rows = (count + columns - 1) / columns;
        const double cellWidth = w / columns;
        const double cellHeight = h / std::max(rows, 1);
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                const int index = i * columns + j;
                placements.append({index < count ? index : -1,
                                   QRectF(j * (cellWidth + gap), i * (cellHeight + gap), cellWidth, cellHeight),
                                   index});
            }
        }
        break;
    }
    case TileMode::cascade: {
        // Panes take 72 percent of the view but have a floor: a view 1000 wide gives 720, while
        // one 250 wide gives 220 and not 180.
        const double paneWidth = std::max(0.72 * w, 220.0);
        const double paneHeight = std::max(0.72 * h, 180.0);
        for (int k = 0; k < count; ++k) {
            // The order 1000 puts the active pane above the tab indices up to 999; the others keep
            // tab order, later ones on top.
            placements.append({k, QRectF(cascadeStep * k, cascadeStep * k, paneWidth, paneHeight),
                               k == activeIndex ? 1000 : k});
        }
        break;
    }
    }
    return placements;
}

TiledDocumentsView::TiledDocumentsView(WorkspaceModel& workspace, CanvasFactory canvasFactory, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_canvasFactory(std::move(canvasFactory)) {
    connect(&workspace, &WorkspaceModel::documentsChanged, this, &TiledDocumentsView::syncPanes);
    connect(&workspace, &WorkspaceModel::activeIDChanged, this, &TiledDocumentsView::place);
    connect(&workspace, &WorkspaceModel::tileModeChanged, this, &TiledDocumentsView::place);
    syncPanes();
}

// Leaves out panes destroyed in the meantime, so a position in this list need not be a tab index.
QList<TiledPane*> TiledDocumentsView::panes() const {
    QList<TiledPane*> panes;
    for (const QPointer<TiledPane>& pane : m_panes) {
        if (pane) {
            panes.append(pane);
        }
    }
    return panes;
}

void TiledDocumentsView::syncPanes() {
    const QList<DocumentSession*> documents = m_workspace.documents();
    QList<QPointer<TiledPane>> panes;
    for (DocumentSession* session : documents) {
        // Matching by id lets a pane and its canvas survive when documents are added, closed or
        // reordered. A matched entry is then nulled in the old list, so what remains there belongs
        // to closed documents.
        auto found = std::find_if(m_panes.begin(), m_panes.end(), [session](const QPointer<TiledPane>& pane) {
            return pane && pane->id() == session->id();
        });
        if (found != m_panes.end()) {
            panes.append(*found);
            *found = nullptr;
        } else {
            // Without a factory the pane gets a blank widget, since TiledPane needs a canvas that
            // is not null.
            QWidget* canvas = m_canvasFactory ? m_canvasFactory(*session) : new QWidget;
            auto* pane = new TiledPane(*session, m_workspace, canvas, this);
            pane->show();
            panes.append(pane);
        }
    }
    // Panes of closed documents go once control returns: the close may come from inside one.
    for (const QPointer<TiledPane>& gone : std::as_const(m_panes)) {
        if (gone) {
            // Deletion waits for the event loop, so the pane is hidden now to keep it from showing
            // until then.
            gone->hide();
            gone->deleteLater();
        }
    }
    // Must come before place(), which looks panes up in m_panes by document index.
    m_panes = panes;
    place();
}

void TiledDocumentsView::place() {
    const std::optional<QUuid> activeID = m_workspace.activeID();
    int activeIndex = -1;
    for (int k = 0; k < m_panes.size(); ++k) {
        // With no active document the optional is empty and equals no id, so the index stays -1.
        if (m_panes[k] && activeID == m_panes[k]->id()) {
            activeIndex = k;
        }
    }
    QList<Placement> placements = arrange(m_workspace.tileMode(), int(m_panes.size()), QSizeF(size()), activeIndex);
    // Lowest first, so that each raise puts the pane over those before it.
    std::stable_sort(placements.begin(), placements.end(),
                     [](const Placement& a, const Placement& b) { return a.stackOrder < b.stackOrder; });
    // Hides every pane first, so that one without a placement stays hidden; the loop below shows
    // the placed ones again.
    for (const QPointer<TiledPane>& pane : std::as_const(m_panes)) {
        if (pane) {
            pane->setActive(activeID == pane->id());
            pane->hide();
        }
    }
    for (const Placement& placement : std::as_const(placements)) {
        // An empty grid cell takes up room but has no pane.
        if (placement.document < 0) {
            continue;
        }
        TiledPane* pane = m_panes[placement.document];
        if (!pane) {
            continue;
        }
        pane->setGeometry(pixelRect(placement.frame));
        pane->show();
        pane->raise();
    }
}

void TiledDocumentsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

TiledPane::TiledPane(DocumentSession& session, WorkspaceModel& workspace, QWidget* canvas, QWidget* parent)
    : QWidget(parent), m_session(&session), m_workspace(workspace), m_id(session.id()), m_header(new QWidget(this)),
      m_dot(new Dot(m_header)), m_title(new PaneTitle(m_header)), m_canvas(canvas),
      m_outline(new PaneOutline(this)) {
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, KestrinTheme::canvas());
    setPalette(colors);

    m_header->setObjectName(QStringLiteral("paneHeader"));
    m_header->setFixedHeight(22);
    m_header->setAutoFillBackground(true);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(8, 0, 8, 0);
    headerRow->setSpacing(6);
    headerRow->addWidget(m_dot, 0, Qt::AlignVCenter);
    headerRow->addWidget(m_title, 1);
    headerRow->addSpacing(4);
    // The title and the dot need no filter of their own: as plain widgets they ignore mouse
    // events, which then travel up to the header.
    m_header->installEventFilter(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    m_canvas->setParent(this);
    column->addWidget(m_canvas, 1);
    // Comes after the canvas is built, to cover the children it already has; those added later are
    // caught in eventFilter.
    watch(m_canvas);

    connect(&session, &DocumentSession::displayNameChanged, this, &TiledPane::refresh);
    connect(&session, &DocumentSession::isDirtyChanged, this, &TiledPane::refresh);
    refresh();
}

void TiledPane::setActive(bool active) {
    if (m_active != active) {
        m_active = active;
        refresh();
    }
}

QWidget* TiledPane::outline() const {
    return m_outline;
}

bool TiledPane::showsDirtyDot() const {
    // Reads the dot's own hidden flag. isVisible() would also be false whenever the pane or its
    // window is not on screen.
    return !m_dot->isHidden();
}

QString TiledPane::title() const {
    return m_title->text;
}

// Redraws everything that depends on the name, the unsaved state or the active flag. With the
// session gone the pane keeps its last look.
void TiledPane::refresh() {
    if (!m_session) {
        return;
    }
    m_dot->setVisible(m_session->isDirty());
    m_title->text = m_session->displayName();
    m_title->setFont(systemFont(11, m_active ? QFont::DemiBold : QFont::Normal));
    m_title->color = withOpacity(Qt::white, m_active ? 1.0 : 0.75);
    // The title's text and colour are plain fields, so setting them triggers nothing: the layout
    // must be told of the new size hint and the widget asked to repaint.
    m_title->updateGeometry();
    m_title->update();
    QPalette colors = m_header->palette();
    colors.setColor(QPalette::Window, m_active ? KestrinTheme::tabActive() : KestrinTheme::chrome());
    m_header->setPalette(colors);
    m_outline->active = m_active;
    m_outline->update();
}

// Filters the object and, recursively, its child widgets, because a click is delivered to the
// innermost widget under the pointer. Installing the same filter again on an object does not add a
// second one.
void TiledPane::watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children()) {
        if (child->isWidgetType()) {
            watch(child);
        }
    }
}

// During a left press nothing needs to be queued, since the release will activate the pane.
void TiledPane::activate() {
    if (!m_pressed) {
        activateLater();
    }
}

void TiledPane::activateLater() {
    // The workspace is the context and the id is copied, so the call still works if this pane is
    // deleted before the timer fires, and is dropped if the workspace is destroyed first.
    QTimer::singleShot(0, &m_workspace, [workspace = &m_workspace, id = m_id] { workspace->activate(id); });
}

bool TiledPane::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so it has to count as a press too.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_pressed = true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_pressed = false;
            // The filter runs before the watched widget sees the release, so activating right here
            // could rebuild the layout ahead of the canvas's own handling.
            activateLater();
        }
        break;
    case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        // The new child may still be under construction, so it is asked no more than whether it is
        // a widget. Children it gains later raise this event on it in turn.
        if (watched != m_header && child->isWidgetType()) {
            watch(child);
        }
        break;
    }
    default:
        break;
    }
    // The event is observed, not consumed: the base class returns false and the watched widget
    // still gets it.
    return QWidget::eventFilter(watched, event);
}

// The outline is in no layout, so it is sized by hand here and raised above the header and the
// canvas.
void TiledPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_outline->setGeometry(rect());
    m_outline->raise();
}

} // namespace kestrin
