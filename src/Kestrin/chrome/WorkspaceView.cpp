/*
 * Stacks the toolbar, the opening line and, below them, either the empty view or the tabs with the
 * editor of the active document. Two workspace signals drive it: a change of the document list
 * goes to showDocuments(), which picks one of the two, and a change of the active document goes to
 * showActive(), which moves the title's connections to the new session and replaces the editor.
 * The title is recomputed from the active session each time, so refreshTitle() can be called at
 * any moment.
 */
#include "chrome/WorkspaceView.h"

#include "canvas/MarkupPDFView.h"
#include "chrome/DocumentTabBar.h"
#include "chrome/EditorSplit.h"
#include "chrome/EmptyWorkspace.h"
#include "chrome/NavigationBar.h"
#include "chrome/OpeningLine.h"
#include "chrome/StatusBar.h"
#include "chrome/ToolbarChrome.h"
#include "session/DocumentSession.h"
#include "widgets/KestrinTheme.h"
#include "workspace/WorkspaceModel.h"

#include <QApplication>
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
      m_editorSlot(new QWidget(this)), m_opening(new OpeningLine(workspace, this)) {
    setAcceptDrops(true);
    setMinimumSize(960, 640);
    // Without this a plain child widget does not paint its background, and the Window colour set
    // below would not show.
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, KestrinTheme::canvas());
    setPalette(colors);

    // The slot holds the editor's place in the outer layout, so an editor can be swapped without
    // disturbing the rows around it.
    auto* slotLayout = new QVBoxLayout(m_editorSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setSpacing(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_opening);
    // This view and the editor slot both stretch, but showDocuments() shows only one of them,
    // which then gets all the spare height.
    layout->addWidget(m_empty, 1);
    layout->addWidget(m_tabs);
    layout->addWidget(m_editorSlot, 1);

    connect(&m_workspace, &WorkspaceModel::documentsChanged, this, &WorkspaceView::showDocuments);
    connect(&m_workspace, &WorkspaceModel::activeIDChanged, this, &WorkspaceView::showActive);

    // The signals report only later changes, so the present state is applied by hand.
    showDocuments();
    showActive();
}

QString WorkspaceView::windowTitleText() const {
    const DocumentSession* session = m_workspace.active();
    if (!session) {
        return appName;
    }
    // An edited document named Plan gives "Plan — Edited".
    return session->displayName() + (session->isDirty() ? editedSuffix : QString());
}

void WorkspaceView::refreshTitle() {
    const QString title = windowTitleText();
    if (windowTitle() != title) {
        setWindowTitle(title);
    }
    // The view keeps the title itself and also hands it to the window around it. Until it is
    // embedded, window() is the view and this step is skipped.
    if (window() != this && window()->windowTitle() != title) {
        window()->setWindowTitle(title);
    }
}

void WorkspaceView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends ParentChange only to the widget whose own parent changes. When an ancestor has
    // moved into another window, this is where the new window gets its title.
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

MarkupPDFView* WorkspaceView::canvas() const {
    return m_editor ? m_editor->canvas() : nullptr;
}

void WorkspaceView::showActive() {
    DocumentSession* session = m_workspace.active();
    for (const QMetaObject::Connection& connection : std::as_const(m_sessionConnections)) {
        // Without this, each return to a session would add another pair of connections to it.
        // Disconnecting is harmless when the session is already gone.
        disconnect(connection);
    }
    m_sessionConnections.clear();
    refreshTitle();
    showEditor(session);
    if (session) {
        m_sessionConnections = {
            connect(session, &DocumentSession::displayNameChanged, this, &WorkspaceView::refreshTitle),
            connect(session, &DocumentSession::isDirtyChanged, this, &WorkspaceView::refreshTitle),
        };
    }
}

void WorkspaceView::showEditor(DocumentSession* session) {
    // The same session keeps its editor, along with the state of its panels and canvas.
    if (m_editor && session && &m_editor->session() == session) {
        return;
    }
    // The layout belongs to one session: a tab change builds it anew, with fresh panels and
    // canvases. The old one may be running the click that changed tabs, so it goes later; it
    // stops feeding its canvases now, so they no longer reach their sessions.
    const QWidget* focused = QApplication::focusWidget();
    // Asked before the old editor is hidden, because hiding a widget takes the focus away from it.
    const bool hadFocus = m_editor && focused && m_editor->isAncestorOf(focused);
    if (m_editor) {
        m_editor->stopFeeding();
        m_editor->hide();
        m_editorSlot->layout()->removeWidget(m_editor);
        m_editor->deleteLater();
        // Cleared at once, so that canvas() and the other accessors do not return parts of the
        // editor waiting to be deleted.
        m_editor = nullptr;
    }
    if (!session) {
        return;
    }
    m_editor = new EditorSplit(*session, m_workspace, m_editorSlot);
    m_editorSlot->layout()->addWidget(m_editor);
    m_editor->show();
    // Typing goes on into the new document's canvas.
    if (MarkupPDFView* shown = hadFocus ? m_editor->canvas() : nullptr) {
        // Only when the old editor held the focus; focus elsewhere, such as in the toolbar, is not
        // taken away.
        shown->setFocus();
    }
}

void WorkspaceView::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    // Qt delivers a drop only after the drag has been accepted here. Any URL passes this test;
    // whether the data is taken is decided by acceptDrop() at the drop.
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
