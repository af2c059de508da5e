/*
 * Feeds one plain PDF view from a session and keeps it current. The session's signals take two
 * paths: page, zoom and layout changes run update(), while state and managed object number changes
 * run only showMarkups(). Both read the session afresh and return early once the view or the
 * session is gone, so signals may come in any order. update() settles the document first, then the
 * layout, and only then page and zoom, the last two just while sync is on.
 */
#include "canvas/FollowerPDFRepresentable.h"

#include "canvas/MarkupPDFRepresentable.h"
#include "canvas/PdfView.h"
#include "session/DocumentSession.h"

#include <cmath>

namespace kestrin {

FollowerPDFRepresentable::FollowerPDFRepresentable(DocumentSession& session, QObject* parent)
    : QObject(parent), m_session(&session) {
    connect(&session, &DocumentSession::currentPageIndexChanged, this, &FollowerPDFRepresentable::update);
    connect(&session, &DocumentSession::zoomPercentChanged, this, &FollowerPDFRepresentable::update);
    connect(&session, &DocumentSession::pageLayoutChanged, this, &FollowerPDFRepresentable::update);
    connect(&session, &DocumentSession::stateChanged, this, &FollowerPDFRepresentable::showMarkups);
    connect(&session, &DocumentSession::managedObjectNumbersChanged, this, &FollowerPDFRepresentable::showMarkups);
}

PdfView* FollowerPDFRepresentable::makeView(QWidget* parent) {
    if (m_view) {
        return m_view;
    }
    if (!m_session) {
        return nullptr;
    }
    auto* view = new PdfView(parent);
    view->setBackgroundColor(QColor::fromRgbF(0.42f, 0.45f, 0.49f, 1.0f));
    view->setDisplayMode(displayMode(m_session->pageLayout()));
    view->setDocument(m_session->pdfDocument());
    view->setAutoScales(true);
    // Both calls below work on m_view, and showMarkups() also compares documents, so the view is
    // stored and given its document before they run.
    m_view = view;
    showMarkups();
    update();
    return view;
}

void FollowerPDFRepresentable::setSync(bool sync) {
    m_sync = sync;
    update();
}

void FollowerPDFRepresentable::showMarkups() {
    PdfView* view = m_view;
    DocumentSession* session = m_session;
    // Markups belong to the session's document, so a view still holding another one gets nothing.
    // update() calls this again right after it swaps the document.
    if (!view || !session || !view->document() || !(*view->document() == session->pdfDocument())) {
        return;
    }
    view->setSkippedAnnotations(session->managedObjectNumbers());
    view->setMarkups(session->drawnMarkups(), session->state().scales);
    view->refresh();
}

void FollowerPDFRepresentable::update() {
    PdfView* view = m_view;
    DocumentSession* session = m_session;
    if (!view || !session) {
        return;
    }
    if (!view->document() || !(*view->document() == session->pdfDocument())) {
        view->setDocument(session->pdfDocument());
        showMarkups();
    }
    const PdfView::DisplayMode mode = displayMode(session->pageLayout());
    if (mode != view->displayMode()) {
        view->setDisplayMode(mode);
    }
    if (!m_sync) {
        return;
    }
    const int page = session->currentPageIndex();
    // A view already on the page is left alone, so a zoom publish does not move the reader within
    // it. An index of -1 or past the end is skipped, yet the zoom below is still followed.
    if (page >= 0 && page < view->pageCount() && view->currentPage() != page) {
        view->goToPage(page);
    }
    // A fitting canvas is not followed in zoom.
    const std::optional<double> scale = session->savedScale();
    if (session->savedAutoScales() || !scale) {
        return;
    }
    // At a view scale of 1.25, a session scale of 1.255 is left alone, while 1.30 is taken over.
    if (std::abs(view->scaleFactor() - *scale) > kZoomTolerance) {
        view->setAutoScales(false);
        view->setScaleFactor(*scale);
    }
}

} // namespace kestrin
