#include "chrome/WorkspaceView.h"

#include "canvas/MarkupPDFRepresentable.h"
#include "canvas/MarkupPDFView.h"
#include "canvas/PromptSheets.h"
#include "chrome/DocumentTabBar.h"
#include "chrome/EditorSplit.h"
#include "chrome/EmptyWorkspace.h"
#include "chrome/KestrinTheme.h"
#include "chrome/NavigationBar.h"
#include "chrome/StatusBar.h"
#include "chrome/ToolbarChrome.h"
#include "session/DocumentSession.h"
#include "workspace/WorkspaceModel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

namespace kestrin {

namespace {

const QString appName = QStringLiteral("Kestrin");
const QString editedSuffix = QStringLiteral(" — Edited");

} // namespace

WorkspaceView::WorkspaceView(WorkspaceModel& workspace, QWidget* parent)
    : QWidget(parent), m_workspace(workspace), m_toolbar(new ToolbarChrome(workspace, this)),
      m_empty(new EmptyWorkspace(workspace, this)), m_tabs(new DocumentTabBar(workspace, this)),
      m_editorSlot(new QWidget(this)), m_canvas(new MarkupPDFView(m_editorSlot)),
      m_prompts(new PromptSheets(this, this)) {
    setAcceptDrops(true);
    setMinimumSize(960, 640);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, KestrinTheme::canvas());
    setPalette(colors);

    m_canvas->configureNewDocument();
    m_canvas->hide();
    auto* slotLayout = new QVBoxLayout(m_editorSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setSpacing(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_tabs);
    layout->addWidget(m_editorSlot, 1);

    connect(&m_workspace, &WorkspaceModel::documentsChanged, this, &WorkspaceView::showDocuments);
    connect(&m_workspace, &WorkspaceModel::activeIDChanged, this, &WorkspaceView::showActive);
    connect(m_canvas, &PdfView::pageChanged, this, &WorkspaceView::noteView);
    connect(m_canvas, &PdfView::scaleChanged, this, &WorkspaceView::noteView);
    // The canvas shows the tool's cursor as soon as the tool changes, not at the next move.
    connect(&m_workspace, &WorkspaceModel::toolChanged, m_canvas, &MarkupPDFView::resetCursorRects);

    showDocuments();
    showActive();
}

QString WorkspaceView::windowTitleText() const {
    const DocumentSession* session = m_workspace.active();
    if (!session) {
        return appName;
    }
    return session->displayName() + (session->isDirty() ? editedSuffix : QString());
}

void WorkspaceView::refreshTitle() {
    const QString title = windowTitleText();
    if (windowTitle() != title) {
        setWindowTitle(title);
    }
    if (window() != this && window()->windowTitle() != title) {
        window()->setWindowTitle(title);
    }
}

void WorkspaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshTitle();
}

bool WorkspaceView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange) {
        refreshTitle();
    }
    return handled;
}

void WorkspaceView::showDocuments() {
    const bool none = m_workspace.documents().isEmpty();
    m_empty->setVisible(none);
    m_tabs->setVisible(!none);
    m_editorSlot->setVisible(!none);
}

NavigationBar* WorkspaceView::navigationBar() const {
    return m_editor ? m_editor->navigationBar() : nullptr;
}

StatusBar* WorkspaceView::statusBar() const {
    return m_editor ? m_editor->statusBar() : nullptr;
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
    refreshTitle();

    m_prompts->attach(session);
    if (!session) {
        m_canvas->setSession(nullptr);
        m_canvas->setDocument(std::nullopt);
        showEditor(nullptr);
        return;
    }

    m_canvas->setSession(session);
    // The canvas draws with the workspace's tool and style and hands tool changes, presets,
    // statuses and the properties panel back to it.
    const MarkupPDFRepresentable::Functions functions =
        MarkupPDFRepresentable::workspaceFunctions(m_workspace, *session);
    m_canvas->setToolContextProvider(functions.toolContextProvider);
    m_canvas->setOnToolChange(functions.onToolChange);
    m_canvas->setOnAddToGearbin(functions.onAddToGearbin);
    m_canvas->setOnStatus(functions.onStatus);
    m_canvas->setOnShowProperties(functions.onShowProperties);
    m_canvas->resetCursorRects();
    showEditor(session);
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
    session->attachPDFView(m_canvas);
    m_canvas->requestRedraw();

    m_sessionConnections = {
        connect(session, &DocumentSession::commandTickChanged, this, &WorkspaceView::takeCommands),
        connect(session, &DocumentSession::pageLayoutChanged, this, &WorkspaceView::applyPageLayout),
        connect(session, &DocumentSession::displayNameChanged, this, &WorkspaceView::refreshTitle),
        connect(session, &DocumentSession::isDirtyChanged, this, &WorkspaceView::refreshTitle),
    };
    applyPageLayout();
    takeCommands();
}

void WorkspaceView::showEditor(DocumentSession* session) {
    if (m_editor && session && &m_editor->session() == session) {
        return;
    }
    // The layout belongs to one session: a tab change builds it anew, with fresh panels. The
    // old one may be running the click that changed tabs, so it goes later; the canvas stays.
    if (m_editor) {
        m_editor->takeDocumentView();
        m_editor->hide();
        m_editorSlot->layout()->removeWidget(m_editor);
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    if (!session) {
        m_canvas->setParent(m_editorSlot);
        m_canvas->hide();
        return;
    }
    m_editor = new EditorSplit(*session, m_workspace, m_editorSlot);
    m_editor->setDocumentView(m_canvas);
    m_editorSlot->layout()->addWidget(m_editor);
    m_editor->show();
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
