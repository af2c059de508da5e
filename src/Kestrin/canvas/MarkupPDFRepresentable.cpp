/*
 * Connects a session to its markup canvas in both directions. update() is the one path from
 * session to canvas: it runs on each of the three connected signals and after each setter, and
 * pushes functions, document, layout and queued commands in that order. The way back is
 * noteCanvasViewState(), called at the end of update() and by the coordinator whenever the canvas
 * itself changes page or scale. Since the canvas reports while it is being changed, saved zoom and
 * page must be read and shown before anything records the new state.
 */
#include "canvas/MarkupPDFRepresentable.h"

#include "canvas/MarkupPDFView.h"
#include "session/DocumentSession.h"
#include "view/SidePanel.h"
#include "widgets/StatusEdit.h"
#include "workspace/WorkspaceModel.h"


namespace kestrin {

PdfView::DisplayMode displayMode(ostrel::PageLayoutMode layout) {
    switch (layout) {
    case ostrel::PageLayoutMode::single:
        return PdfView::DisplayMode::single;
    case ostrel::PageLayoutMode::continuous:
        return PdfView::DisplayMode::continuous;
    case ostrel::PageLayoutMode::twoUp:
        return PdfView::DisplayMode::twoUp;
    }
    // Reached only by a value outside the enumerators; such a layout is shown as continuous.
    return PdfView::DisplayMode::continuous;
}

void noteCanvasViewState(MarkupPDFView& view, int pageIndex) {
    // A canvas without a session, or one whose session has been destroyed, records nothing.
    if (DocumentSession* session = view.session()) {
        session->noteViewState(view.scaleFactor(), view.autoScales(), pageIndex, true);
    }
}

namespace {

// The page the canvas shows, else the one the session last heard of.
int pageOfRecord(const MarkupPDFView& view, const DocumentSession& session) {
    // The canvas gives no page when its current page is negative; the session's own index then
    // stays in the record instead of being overwritten.
    return view.currentPageIndex().value_or(session.currentPageIndex());
}

// A fitted zoom stays fitted; only a fixed one is restored as a number.
void showSavedView(MarkupPDFView& view, std::optional<double> savedScale, bool savedAutoScales, int page) {
    // A missing saved scale counts as fitted, so a session that has never had a zoom recorded
    // opens fitted to its window.
    if (!savedScale || savedAutoScales) {
        view.goToPage(page);
        view.setAutoScales(true);
    } else {
        view.setAutoScales(false);
        view.setScaleFactor(*savedScale);
        // The page comes last here, so it is sought at the final scale.
        view.goToPage(page);
    }
}

} // namespace

MarkupPDFRepresentable::Functions MarkupPDFRepresentable::workspaceFunctions(WorkspaceModel& workspace,
                                                                             DocumentSession& session) {
    // The functions may outlive the workspace or the session, so they capture weak pointers and
    // test them at each call. Capturing the references themselves would leave them dangling.
    const QPointer<WorkspaceModel> ws(&workspace);
    const QPointer<DocumentSession> s(&session);
    Functions f;
    f.toolContextProvider = [ws] { return ws ? ws->toolContext() : ostrel::ToolContext{}; };
    f.onToolChange = [ws](ostrel::EditorTool tool) {
        if (ws) {
            ws->selectTool(tool);
        }
    };
    f.onAddToGearbin = [ws](const ostrel::Markup& markup) {
        if (ws) {
            ws->captureTool(markup);
        }
    };
    f.onStatus = [s](ostrel::MarkupStatus status) {
        if (s) {
            applyStatus(*s, status);
        }
    };
    f.onShowProperties = [ws] {
        if (ws) {
            ws->setRightPanel(ostrel::SidePanel::properties);
        }
    };
    return f;
}

// ---- coordinator ----

void MarkupPDFRepresentable::Coordinator::observe(MarkupPDFView* view) {
    // update() calls this on every pass. Without the early return for a canvas already connected,
    // each pass would add connections and one scroll would be recorded several times.
    if (m_observed == view && !m_observations.isEmpty()) {
        return;
    }
    tearDown();
    m_observed = view;
    if (!view) {
        return;
    }
    // The canvas is also the context object, so Qt drops the connection when the canvas is
    // destroyed and the raw pointer in the lambda is not used after that.
    m_observations.append(QObject::connect(view, &PdfView::pageChanged, view, [view](int) {
        DocumentSession* session = view->session();
        const std::optional<int> page = view->currentPageIndex();
        // A page change without a page or a document, as may happen while documents are swapped,
        // must not reach the session's record.
        if (session && page && view->document()) {
            noteCanvasViewState(*view, *page);
        }
    }));
    m_observations.append(QObject::connect(view, &PdfView::scaleChanged, view, [view](double) {
        if (DocumentSession* session = view->session()) {
            // Unlike a page change, a scale change is recorded even without a current page, with
            // the session's last page in its place.
            noteCanvasViewState(*view, pageOfRecord(*view, *session));
        }
    }));
}

void MarkupPDFRepresentable::Coordinator::tearDown() {
    // Disconnecting a connection that ended with its canvas does no harm, so this may run at any
    // time and more than once.
    for (const QMetaObject::Connection& c : std::as_const(m_observations)) {
        QObject::disconnect(c);
    }
    m_observations.clear();
    m_observed = nullptr;
}

// ---- host ----

MarkupPDFRepresentable::MarkupPDFRepresentable(DocumentSession& session, QObject* parent)
    : QObject(parent), m_session(&session) {
    connect(&session, &DocumentSession::commandTickChanged, this, &MarkupPDFRepresentable::update);
    connect(&session, &DocumentSession::pageLayoutChanged, this, &MarkupPDFRepresentable::update);
    connect(&session, &DocumentSession::viewGenerationChanged, this, &MarkupPDFRepresentable::update);
}

MarkupPDFRepresentable::~MarkupPDFRepresentable() = default;

MarkupPDFView* MarkupPDFRepresentable::makeView(QWidget* parent) {
    if (m_view) {
        return m_view;
    }
    if (!m_session) {
        return nullptr;
    }
    auto* view = new MarkupPDFView(parent);
    view->configureNewDocument();
    // The mode first, so a fixed zoom applies to the layout it was taken in.
    view->setDisplayMode(displayMode(m_session->pageLayout()));
    view->setDocument(m_session->pdfDocument());
    // The saved zoom and page go in before update() runs, because update() ends by recording what
    // the canvas shows. In the other order the fresh canvas's fitted zoom would replace the saved
    // one.
    showSavedView(*view, m_session->savedScale(), m_session->savedAutoScales(), m_session->currentPageIndex());
    m_view = view;
    update();
    // The markups reach the canvas with a redraw, once it knows its session.
    view->requestRedraw();
    return view;
}

void MarkupPDFRepresentable::setFunctions(Functions functions) {
    // The new functions reach the canvas through update(), which also carries out queued commands
    // and records the view. Before makeView() they are only kept for the first pass.
    m_functions = std::move(functions);
    update();
}

void MarkupPDFRepresentable::setShowsGrid(bool shows) {
    m_showsGrid = shows;
    update();
}

void MarkupPDFRepresentable::update() {
    MarkupPDFView* view = m_view;
    DocumentSession* session = m_session;
    if (!view || !session) {
        return;
    }
    view->setSession(session);
    const Functions& f = m_functions;
    view->setToolContextProvider(f.toolContextProvider ? f.toolContextProvider : [] {
        ostrel::ToolContext context;
        context.style = ostrel::MarkupStyle::standard(ostrel::MarkupKind::rectangle);
        return context;
    });
    view->setOnToolChange(f.onToolChange ? f.onToolChange : [](ostrel::EditorTool) {});
    view->setOnAddToGearbin(f.onAddToGearbin ? f.onAddToGearbin : [](const ostrel::Markup&) {});
    view->setOnStatus(f.onStatus ? f.onStatus : [](ostrel::MarkupStatus) {});
    view->setOnShowProperties(f.onShowProperties ? f.onShowProperties : [] {});
    view->setShowsGrid(m_showsGrid);

    session->attachPDFView(view);

    if (!view->document() || !(*view->document() == session->pdfDocument())) {
        // Read before the swap: the canvas reports while it changes documents.
        const std::optional<double> scale = session->savedScale();
        const bool autoScales = session->savedAutoScales();
        const int page = session->currentPageIndex();
        // The swap alone brings no markups and does not keep the place: the saved view is shown
        // again and the redraw hands over the markups of the new document.
        view->setDocument(session->pdfDocument());
        showSavedView(*view, scale, autoScales, page);
        view->requestRedraw();
    }

    const PdfView::DisplayMode mode = displayMode(session->pageLayout());
    if (mode != view->displayMode()) {
        view->setDisplayMode(mode);
    }

    // Taken whole before any runs: a command may queue more, for the next update.
    const QList<ostrel::ViewCommand> commands = session->takePendingCommands();
    for (const ostrel::ViewCommand& command : commands) {
        view->apply(command);
    }

    // Recorded after the swap, the layout and the commands, so the session gets the outcome of the
    // whole pass.
    noteCanvasViewState(*view, pageOfRecord(*view, *session));
    view->resetCursorRects();
    // Connected last, so during a new canvas's first pass the coordinator records none of the
    // intermediate pages and scales. On later passes it is already listening.
    m_coordinator.observe(view);
}

} // namespace kestrin
