#include "chrome/WorkspaceView.h"

#include "canvas/MarkupPDFRepresentable.h"
#include "canvas/MarkupPDFView.h"
#include "canvas/PromptSheets.h"
#include "chrome/NavigationBar.h"
#include "chrome/StatusBar.h"
#include "chrome/ToolbarChrome.h"
#include "session/DocumentSession.h"
#include "workspace/BrandMark.h"
#include "workspace/WorkspaceModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace kestrin {

namespace {

const QString unsavedMark = QStringLiteral(" \u2022");

QString tabText(const DocumentSession& session) {
    return session.displayName() + (session.isDirty() ? unsavedMark : QString());
}

} // namespace

WorkspaceView::WorkspaceView(WorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_tabs(new QTabBar(this)), m_pages(new QStackedWidget(this)),
      m_toolbar(new ToolbarChrome(workspace, this)), m_empty(new QWidget(m_pages)),
      m_prompts(new PromptSheets(this, this)) {
    setAcceptDrops(true);

    m_tabs->setTabsClosable(true);
    m_tabs->setDocumentMode(true);
    m_tabs->setExpanding(false);
    m_tabs->setElideMode(Qt::ElideMiddle);
    m_tabs->setFocusPolicy(Qt::NoFocus);

    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(new BrandMark(96, m_empty), 0, Qt::AlignHCenter);
    emptyLayout->addStretch();

    m_pages->addWidget(m_empty);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_rebuildingTabs && index >= 0) {
            m_workspace.activate(m_tabs->tabData(index).toUuid());
        }
    });
    connect(m_tabs, &QTabBar::tabCloseRequested, this,
            [this](int index) { m_workspace.close(m_tabs->tabData(index).toUuid()); });
    connect(&m_workspace, &WorkspaceModel::documentsChanged, this, &WorkspaceView::rebuildTabs);
    connect(&m_workspace, &WorkspaceModel::activeIDChanged, this, &WorkspaceView::showActive);
    // The canvas follows the workspace's grid, and shows a new tool's cursor at once.
    connect(&m_workspace, &WorkspaceModel::showGridChanged, this, [this] {
        if (m_host) {
            m_host->setShowsGrid(m_workspace.showGrid());
        }
    });
    connect(&m_workspace, &WorkspaceModel::toolChanged, this, [this] {
        if (m_host) {
            m_host->update();
        }
    });

    rebuildTabs();
    showActive();
}

void WorkspaceView::rebuildTabs() {
    m_rebuildingTabs = true;
    while (m_tabs->count() > 0) {
        m_tabs->removeTab(m_tabs->count() - 1);
    }
    for (DocumentSession* session : m_workspace.documents()) {
        const int index = m_tabs->addTab(tabText(*session));
        m_tabs->setTabData(index, session->id());
        m_tabs->setTabToolTip(index, session->url().value_or(session->displayName()));
        connect(session, &DocumentSession::displayNameChanged, this, &WorkspaceView::refreshTabTexts,
                Qt::UniqueConnection);
        connect(session, &DocumentSession::isDirtyChanged, this, &WorkspaceView::refreshTabTexts,
                Qt::UniqueConnection);
        connect(session, &DocumentSession::urlChanged, this, &WorkspaceView::refreshTabTexts,
                Qt::UniqueConnection);
        if (session->id() == m_workspace.activeID()) {
            m_tabs->setCurrentIndex(index);
        }
    }
    m_tabs->setVisible(m_tabs->count() > 0);
    m_rebuildingTabs = false;
}

void WorkspaceView::refreshTabTexts() {
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (DocumentSession* session = m_workspace.document(m_tabs->tabData(i).toUuid())) {
            m_tabs->setTabText(i, tabText(*session));
            m_tabs->setTabToolTip(i, session->url().value_or(session->displayName()));
        }
    }
}

MarkupPDFView* WorkspaceView::canvas() const {
    return m_canvas;
}

MarkupPDFRepresentable* WorkspaceView::canvasHost() const {
    return m_host;
}

void WorkspaceView::showActive() {
    DocumentSession* session = m_workspace.active();
    m_rebuildingTabs = true;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (session && m_tabs->tabData(i).toUuid() == session->id()) {
            m_tabs->setCurrentIndex(i);
        }
    }
    m_rebuildingTabs = false;
    if (session && session == m_shown && m_canvas) {
        return;
    }
    m_shown = session;
    showCanvas(session);
    m_prompts->attach(session);
    showBars(session);
}

void WorkspaceView::showCanvas(DocumentSession* session) {
    // The tab left behind no longer reaches a canvas: its host goes now, the canvas once the
    // event that switched tabs has ended.
    if (m_canvas) {
        if (DocumentSession* previous = m_canvas->session(); previous && previous->pdfView() == m_canvas.data()) {
            previous->attachPDFView(nullptr);
        }
        m_canvas->setSession(nullptr);
        m_pages->removeWidget(m_canvas);
        m_canvas->hide();
        m_canvas->deleteLater();
    }
    delete m_host;
    m_canvas = nullptr;
    if (!session) {
        m_pages->setCurrentWidget(m_empty);
        return;
    }
    m_host = new MarkupPDFRepresentable(*session, this);
    m_host->setFunctions(MarkupPDFRepresentable::workspaceFunctions(m_workspace, *session));
    m_host->setShowsGrid(m_workspace.showGrid());
    m_canvas = m_host->makeView(m_pages);
    m_pages->addWidget(m_canvas);
    m_pages->setCurrentWidget(m_canvas);
}

void WorkspaceView::showBars(DocumentSession* session) {
    // The bars belong to one session: a tab change builds them anew, with a fresh page field.
    delete m_navigationBar;
    delete m_statusBar;
    m_navigationBar = nullptr;
    m_statusBar = nullptr;
    if (!session) {
        return;
    }
    m_navigationBar = new NavigationBar(*session, m_workspace, {25, 50, 75, 100, 125, 150, 200, 400}, this);
    m_statusBar = new StatusBar(*session, m_workspace, this);
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->addWidget(m_navigationBar);
    column->addWidget(m_statusBar);
}

void WorkspaceView::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() || data->hasFormat(QStringLiteral("application/pdf"))) {
        event->acceptProposedAction();
    }
}

void WorkspaceView::dropEvent(QDropEvent* event) {
    if (m_workspace.acceptDrop(*event->mimeData())) {
        event->acceptProposedAction();
    }
}

} // namespace kestrin
