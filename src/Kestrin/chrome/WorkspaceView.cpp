#include "chrome/WorkspaceView.h"

#include "canvas/MarkupPDFView.h"
#include "chrome/NavigationBar.h"
#include "chrome/StatusBar.h"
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

PdfView::DisplayMode displayMode(ostrel::PageLayoutMode layout) {
    switch (layout) {
    case ostrel::PageLayoutMode::single:
        return PdfView::DisplayMode::single;
    case ostrel::PageLayoutMode::continuous:
        return PdfView::DisplayMode::continuous;
    case ostrel::PageLayoutMode::twoUp:
        return PdfView::DisplayMode::twoUp;
    }
    return PdfView::DisplayMode::continuous;
}

} // namespace

WorkspaceView::WorkspaceView(WorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_tabs(new QTabBar(this)), m_pages(new QStackedWidget(this)),
      m_empty(new QWidget(m_pages)), m_canvas(new MarkupPDFView(m_pages)) {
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

    m_canvas->configureNewDocument();
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_canvas);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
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
    connect(m_canvas, &PdfView::pageChanged, this, &WorkspaceView::noteView);
    connect(m_canvas, &PdfView::scaleChanged, this, &WorkspaceView::noteView);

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

void WorkspaceView::showActive() {
    DocumentSession* session = m_workspace.active();
    for (const QMetaObject::Connection& connection : std::as_const(m_sessionConnections)) {
        disconnect(connection);
    }
    m_sessionConnections.clear();
    // The tab left behind no longer draws into the canvas.
    if (m_shown && m_shown != session && m_shown->pdfView() == m_canvas) {
        m_shown->attachPDFView(nullptr);
    }
    m_shown = session;

    m_rebuildingTabs = true;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (session && m_tabs->tabData(i).toUuid() == session->id()) {
            m_tabs->setCurrentIndex(i);
        }
    }
    m_rebuildingTabs = false;

    if (!session) {
        m_canvas->setSession(nullptr);
        m_canvas->setDocument(std::nullopt);
        m_pages->setCurrentWidget(m_empty);
        showBars(nullptr);
        return;
    }

    m_canvas->setSession(session);
    if (!m_canvas->document() || !(*m_canvas->document() == session->pdfDocument())) {
        // The canvas reports while it changes documents: those reports carry the last tab's
        // zoom, so the tab's own view is read first and the reports are ignored meanwhile.
        const std::optional<double> scale = session->savedScale();
        const bool autoScales = !scale || session->savedAutoScales();
        const int page = session->currentPageIndex();
        m_switchingDocument = true;
        // The mode first, so the saved zoom applies to the layout it was taken in.
        m_canvas->setDisplayMode(displayMode(session->pageLayout()));
        m_canvas->setDocument(session->pdfDocument());
        m_canvas->setAutoScales(autoScales);
        if (!autoScales) {
            m_canvas->setScaleFactor(*scale);
        }
        m_canvas->goToPage(page);
        m_switchingDocument = false;
    }
    m_pages->setCurrentWidget(m_canvas);
    session->attachPDFView(m_canvas);
    m_canvas->requestRedraw();

    m_sessionConnections = {
        connect(session, &DocumentSession::commandTickChanged, this, &WorkspaceView::takeCommands),
        connect(session, &DocumentSession::pageLayoutChanged, this, &WorkspaceView::applyPageLayout),
    };
    applyPageLayout();
    takeCommands();
    showBars(session);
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

void WorkspaceView::takeCommands() {
    if (!m_shown) {
        return;
    }
    const QList<ostrel::ViewCommand> commands = m_shown->takePendingCommands();
    for (const ostrel::ViewCommand& command : commands) {
        m_canvas->apply(command);
    }
    noteView();
}

void WorkspaceView::applyPageLayout() {
    if (m_shown) {
        m_canvas->setDisplayMode(displayMode(m_shown->pageLayout()));
    }
}

void WorkspaceView::noteView() {
    if (!m_shown || m_canvas->session() != m_shown || m_switchingDocument) {
        return;
    }
    const std::optional<int> page = m_canvas->currentPageIndex();
    m_shown->noteViewState(m_canvas->scaleFactor(), m_canvas->autoScales(), page.value_or(m_shown->currentPageIndex()),
                           true);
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
