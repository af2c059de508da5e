#include "chrome/DocumentTabBar.h"

#include "chrome/DocumentTab.h"
#include "session/DocumentSession.h"
#include "widgets/KestrinTheme.h"
#include "widgets/WindowDragPad.h"
#include "workspace/WorkspaceModel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kestrin {

namespace {

constexpr int barHeight = 34;

// Sideways only, with no scroll bar: an upright wheel turn scrolls the tabs too. As wide as
// its tabs, so the drag pad after it takes the rest of the bar.
class TabScrollArea : public QScrollArea {
  public:
    explicit TabScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        viewport()->setAutoFillBackground(false);
    }

    QSize sizeHint() const override {
        return widget() ? QSize(widget()->sizeHint().width(), barHeight) : QSize(0, barHeight);
    }
    QSize minimumSizeHint() const override { return {0, barHeight}; }

  protected:
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        const int steps = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - steps * bar->singleStep() / 40);
        event->accept();
    }
};

} // namespace

DocumentTabBar::DocumentTabBar(WorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_scroll(new TabScrollArea(this)), m_row(new QWidget) {
    setFixedHeight(barHeight);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(8, 4, 8, 4);
    m_rowLayout->setSpacing(4);
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    // The bar gives the tabs the width they ask for, the drag pad the rest.
    m_row->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll);
    layout->addWidget(new WindowDragPad(this), 1);

    connect(&workspace, &WorkspaceModel::documentsChanged, this, &DocumentTabBar::syncTabs);
    connect(&workspace, &WorkspaceModel::activeIDChanged, this, &DocumentTabBar::syncActive);
    syncTabs();
}

void DocumentTabBar::syncTabs() {
    const QList<DocumentSession*> documents = m_workspace.documents();
    QList<DocumentTab*> kept;
    for (DocumentTab* tab : std::as_const(m_tabs)) {
        const bool open = std::any_of(documents.begin(), documents.end(),
                                      [tab](const DocumentSession* session) { return session->id() == tab->id(); });
        if (open) {
            kept.append(tab);
        } else {
            m_rowLayout->removeWidget(tab);
            tab->hide();
            tab->deleteLater();
        }
    }
    m_tabs.clear();
    for (DocumentSession* session : documents) {
        const QUuid id = session->id();
        auto found = std::find_if(kept.begin(), kept.end(), [id](const DocumentTab* tab) { return tab->id() == id; });
        DocumentTab* tab = nullptr;
        if (found != kept.end()) {
            tab = *found;
        } else {
            WorkspaceModel& workspace = m_workspace;
            tab = new DocumentTab(
                *session, workspace, m_workspace.activeID() == id, [&workspace, id] { workspace.activate(id); },
                [&workspace, id] { workspace.close(id); }, m_row);
        }
        m_tabs.append(tab);
    }
    // Tab order is the workspace's; moving a widget within the layout keeps it alive.
    for (int i = 0; i < m_tabs.size(); ++i) {
        m_rowLayout->removeWidget(m_tabs[i]);
        m_rowLayout->insertWidget(i, m_tabs[i]);
        m_tabs[i]->show();
    }
    m_scroll->updateGeometry();
    syncActive();
}

void DocumentTabBar::syncActive() {
    for (DocumentTab* tab : std::as_const(m_tabs)) {
        tab->setActive(m_workspace.activeID() == tab->id());
    }
}

bool DocumentTabBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_row && event->type() == QEvent::LayoutRequest) {
        m_scroll->updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentTabBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), KestrinTheme::chrome());
}

} // namespace kestrin
