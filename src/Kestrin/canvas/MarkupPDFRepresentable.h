#pragma once

#include "canvas/MarkupPDFView.h"
#include "canvas/PdfView.h"
#include "markup/Markup.h"
#include "markup/MarkupStatus.h"
#include "tools/EditorTool.h"
#include "tools/ToolContext.h"
#include "view/PageLayoutMode.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace kestrin {

class DocumentSession;
class WorkspaceModel;

// How a page layout is shown: two pages side by side always scroll on.
PdfView::DisplayMode displayMode(ostrel::PageLayoutMode layout);

// Makes and feeds the markup canvas of one session. makeView() builds the canvas with the
// session's document, zoom and page; update() (run whenever the session publishes its command
// tick, page layout or view generation, and whenever the embedding hands new functions or the
// grid flag) hands the canvas the session and the functions, swaps the document when the
// session's is another, mirrors the page layout, carries out the queued view commands and
// records the view's zoom and page into the session, whose publish of them is coalesced.
//
// The coordinator records the canvas's own page and scale changes (scrolling, zoom keys and
// gestures) the same way. A zoom that fitted the window stays fitted when the canvas is made
// anew (a tab switch): only a fixed zoom is restored as a number.
//
// The host and its canvas are held weakly by each other; either may go first, and a closed
// session is simply no longer fed. Main thread only.
class MarkupPDFRepresentable : public QObject {
    Q_OBJECT
public:
    // What the embedding hands the canvas; each does nothing until set.
    struct Functions {
        std::function<ostrel::ToolContext()> toolContextProvider;
        std::function<void(ostrel::EditorTool)> onToolChange;
        std::function<void(const ostrel::Markup&)> onAddToGearbin;
        std::function<void(ostrel::MarkupStatus)> onStatus;
        std::function<void()> onShowProperties;
    };

    // The workspace's functions: its tool context, tool selection, preset capture, an
    // undoable "Status" of the session's selected markups and the properties panel on the right.
    static Functions workspaceFunctions(WorkspaceModel& workspace, DocumentSession& session);

    // Watches the canvas's page and scale changes, connected once per canvas.
    class Coordinator {
    public:
        Coordinator() = default;
        Coordinator(const Coordinator&) = delete;
        Coordinator& operator=(const Coordinator&) = delete;
        ~Coordinator() { tearDown(); }
        void observe(MarkupPDFView* view);
        void tearDown();
        MarkupPDFView* observed() const { return m_observed; }
        qsizetype observationCount() const { return m_observations.size(); }

    private:
        QList<QMetaObject::Connection> m_observations;
        QPointer<MarkupPDFView> m_observed;
    };

    explicit MarkupPDFRepresentable(DocumentSession& session, QObject* parent = nullptr);
    ~MarkupPDFRepresentable() override;

    // Makes the canvas (once; later calls give the same one) and runs the first update.
    MarkupPDFView* makeView(QWidget* parent = nullptr);
    MarkupPDFView* view() const { return m_view; }
    DocumentSession* session() const { return m_session; }
    const Coordinator& coordinator() const { return m_coordinator; }

    void setFunctions(Functions functions);
    bool showsGrid() const { return m_showsGrid; }
    void setShowsGrid(bool shows);

public slots:
    void update();

private:
    QPointer<DocumentSession> m_session;
    QPointer<MarkupPDFView> m_view;
    Functions m_functions;
    bool m_showsGrid = false;
    Coordinator m_coordinator;
};

// Records what the canvas shows into its session, with the page given, and lets the session
// publish it once the event loop turns.
void noteCanvasViewState(MarkupPDFView& view, int pageIndex);

} // namespace kestrin
