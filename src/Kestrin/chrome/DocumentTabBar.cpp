#include "chrome/DocumentTabBar.h"

#include "chrome/DocumentTab.h"
#include "session/DocumentSession.h"
#include "widgets/KestrinButtonStyle.h"
#include "widgets/KestrinTheme.h"
#include "widgets/SymbolView.h"
#include "widgets/SystemColors.h"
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
// Room kept beside a tab scrolled into view: the row's own padding.
constexpr int tabMargin = 8;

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

// A chevron that scrolls the tabs, dimmed at the end it points to.
class ScrollButton : public KestrinButtonStyle {
  public:
    ScrollButton(const QString& symbol, const QString& help, QWidget* parent)
        : KestrinButtonStyle(false, KestrinButtonSurface::chrome, 4, parent),
          m_icon(new SymbolView(symbol, 12, QColor())) {
        m_icon->setFixedSize(22, 24);
        setLabel(m_icon);
        setFixedSize(22, 24);
        setToolTip(help);
        setFocusPolicy(Qt::NoFocus);
        recolor();
    }

  protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::EnabledChange) {
            recolor();
        }
        KestrinButtonStyle::changeEvent(event);
    }

  private:
    void recolor() { m_icon->setColor(withOpacity(Qt::white, isEnabled() ? 0.92 : 0.3)); }

    SymbolView* m_icon;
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
    // The bar gives the tabs the width they ask for, the drag pad the rest; a new row width or
    // viewport width may leave the active tab out of view.
    m_row->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);

    m_scrollLeft = new ScrollButton(QStringLiteral("chevron.left"), QStringLiteral("Scroll Tabs Left"), this);
    m_scrollRight = new ScrollButton(QStringLiteral("chevron.right"), QStringLiteral("Scroll Tabs Right"), this);
    connect(m_scrollLeft, &QAbstractButton::clicked, this, [this] { scrollTabs(-1); });
    connect(m_scrollRight, &QAbstractButton::clicked, this, [this] { scrollTabs(1); });
    QScrollBar* scrollBar = m_scroll->horizontalScrollBar();
    // The range follows the row's new width only after the row has been resized.
    connect(scrollBar, &QScrollBar::rangeChanged, this, [this] {
        refreshScrollButtons();
        ensureActiveVisible();
    });
    connect(scrollBar, &QScrollBar::valueChanged, this, &DocumentTabBar::refreshScrollButtons);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll);
    layout->addWidget(m_scrollLeft);
    layout->addWidget(m_scrollRight);
    layout->addSpacing(4);
    layout->addWidget(new WindowDragPad(this), 1);

    connect(&workspace, &WorkspaceModel::documentsChanged, this, &DocumentTabBar::syncTabs);
    connect(&workspace, &WorkspaceModel::activeIDChanged, this, [this] {
        syncActive();
        ensureActiveVisible();
    });
    syncTabs();
}

DocumentTab* DocumentTabBar::activeTab() const {
    for (DocumentTab* tab : m_tabs) {
        if (tab->isActive()) {
            return tab;
        }
    }
    return nullptr;
}

void DocumentTabBar::ensureActiveVisible() {
    if (DocumentTab* tab = activeTab()) {
        m_scroll->ensureWidgetVisible(tab, tabMargin, 0);
    }
}

void DocumentTabBar::scrollTabs(int direction) {
    // The next tab that is not wholly in view, in that direction, comes wholly into view.
    const int left = m_scroll->horizontalScrollBar()->value();
    const int right = left + m_scroll->viewport()->width();
    DocumentTab* target = nullptr;
    for (DocumentTab* tab : std::as_const(m_tabs)) {
        const QRect r = tab->geometry();
        if (direction > 0 && r.right() >= right) {
            target = tab;
            break;
        }
        if (direction < 0 && r.left() < left) {
            target = tab;
        }
    }
    QScrollBar* scrollBar = m_scroll->horizontalScrollBar();
    if (target) {
        m_scroll->ensureWidgetVisible(target, tabMargin, 0);
    } else {
        // Every tab that way is whole already: only the row's padding is left to show.
        scrollBar->setValue(direction > 0 ? scrollBar->maximum() : scrollBar->minimum());
    }
}

void DocumentTabBar::refreshScrollButtons() {
    if (!m_scrollLeft) {
        return;
    }
    // Shown only when the tabs would not fit even with the whole bar to themselves.
    const bool overflow = m_row->sizeHint().width() > width();
    m_scrollLeft->setVisible(overflow);
    m_scrollRight->setVisible(overflow);
    const QScrollBar* scrollBar = m_scroll->horizontalScrollBar();
    m_scrollLeft->setEnabled(scrollBar->value() > scrollBar->minimum());
    m_scrollRight->setEnabled(scrollBar->value() < scrollBar->maximum());
}

void DocumentTabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshScrollButtons();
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
        refreshScrollButtons();
    } else if ((watched == m_row || watched == m_scroll->viewport()) && event->type() == QEvent::Resize) {
        // The row's layout has placed the tabs by now.
        ensureActiveVisible();
    }
    return QWidget::eventFilter(watched, event);
}

void DocumentTabBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), KestrinTheme::chrome());
}

} // namespace kestrin
