/*
 * Holds the canvas's settings, its link to the session and the execution of view commands. The
 * host hands in the session and the callbacks, and requestRedraw() then pulls the session's
 * markups into the page view, but only while both hold the same document. View commands go through
 * apply(), where each kind sets auto-scaling, scale and position in an order that matters. Any
 * command that sets a scale turns auto-scaling off first.
 */
#include "canvas/MarkupPDFView.h"

#include "session/DocumentSession.h"
#include "support/Overloaded.h"

#include <algorithm>

namespace kestrin {

namespace {

QPointF centreOf(const ostrel::Rect2& r) {
    return QPointF(r.x + r.width / 2, r.y + r.height / 2);
}

} // namespace

MarkupPDFView::MarkupPDFView(QWidget* parent)
    : PdfView(parent), m_toolContextProvider([] {
          // These defaults make every function callable from the start, so the event handlers call
          // them without testing for empty ones.
          ostrel::ToolContext context;
          context.tool = ostrel::EditorTool::pointer;
          context.style = ostrel::MarkupStyle::standard(ostrel::MarkupKind::rectangle);
          context.reuse = true;
          return context;
      }),
      m_onToolChange([](ostrel::EditorTool) {}), m_onAddToGearbin([](const ostrel::Markup&) {}),
      m_onStatus([](ostrel::MarkupStatus) {}), m_onShowProperties([] {}) {
    setFocusPolicy(Qt::ClickFocus);
    // Hover outlines, the coordinate readout and the cursor follow the pointer without a button.
    viewport()->setMouseTracking(true);
}

void MarkupPDFView::setToolContextProvider(std::function<ostrel::ToolContext()> provider) {
    m_toolContextProvider = std::move(provider);
}

void MarkupPDFView::setOnToolChange(std::function<void(ostrel::EditorTool)> callback) {
    m_onToolChange = std::move(callback);
}

void MarkupPDFView::setOnAddToGearbin(std::function<void(const ostrel::Markup&)> callback) {
    m_onAddToGearbin = std::move(callback);
}

void MarkupPDFView::setOnStatus(std::function<void(ostrel::MarkupStatus)> callback) {
    m_onStatus = std::move(callback);
}

void MarkupPDFView::setOnShowProperties(std::function<void()> callback) {
    m_onShowProperties = std::move(callback);
}

void MarkupPDFView::setShowsGrid(bool shows) {
    if (shows != m_showsGrid) {
        m_showsGrid = shows;
        // The grid lies over the pages, so repainting the viewport is enough and the page tiles
        // need no refresh.
        viewport()->update();
    }
}

void MarkupPDFView::setSession(DocumentSession* session) {
    // The host sets the session on every update, often the same one. Without dropping the old
    // connection they would pile up, and one frame would call finishImport() many times, or call
    // it on a former session.
    disconnect(m_finishImport);
    m_session = session;
    if (session) {
        // Queued: the frame is shown before the session makes what its import left to make.
        m_finishImport = connect(this, &PdfView::frameComplete, session, &DocumentSession::finishImport,
                                 Qt::QueuedConnection);
    }
}

DocumentSession* MarkupPDFView::session() const {
    return m_session;
}

void MarkupPDFView::requestRedraw() {
    // With another document in view the markups are withheld, since their page indices and the
    // skipped object numbers belong to the session's document. The refresh below runs either way.
    if (m_session && document() && *document() == m_session->pdfDocument()) {
        setSkippedAnnotations(m_session->managedObjectNumbers());
        setMarkups(m_session->drawnMarkups(), m_session->state().scales);
    }
    refresh();
}

std::optional<int> MarkupPDFView::currentPageIndex() const {
    const int page = currentPage();
    // The page view gives a negative number for no page; callers here get an empty optional, so
    // they can fall back with value_or.
    return page >= 0 ? std::optional<int>(page) : std::nullopt;
}

void MarkupPDFView::configureNewDocument() {
    setDisplayMode(DisplayMode::continuous);
    setScaleLimits(0.1, 8.0);
    setBackgroundColor(QColor::fromRgbF(0.42f, 0.45f, 0.49f, 1.0f));
    setAutoScales(true);
}

void MarkupPDFView::apply(const ostrel::ViewCommand& command) {
    using C = ostrel::ViewCommand;
    const auto hasPage = [this](int page) { return page >= 0 && page < pageCount(); };
    // There is one handler per command kind and no catch-all, so a kind added to the variant does
    // not compile until it is handled here.
    std::visit(ostrel::Overloaded{
                   [&](const C::SetZoom& c) {
                       setAutoScales(false);
                       setScaleFactor(c.scale);
                   },
                   [&](const C::GoToPage& c) { goToPage(c.page); },
                   [&](const C::Reveal& c) {
                       // A reveal keeps the zoom and only centres the middle of the rectangle.
                       if (hasPage(c.page)) {
                           goToPoint(c.page, centreOf(c.rect));
                       }
                   },
                   [&](const C::ZoomInAt& c) {
                       if (!hasPage(c.page)) {
                           return;
                       }
                       setAutoScales(false);
                       // Under the limits set in configureNewDocument(), a scale of 7 would become
                       // 8.75 and is held at 8. The point is centred afterwards, at the new scale.
                       setScaleFactor(std::min(scaleFactor() * kZoomStep, maxScaleFactor()));
                       goToPoint(c.page, QPointF(c.point.x, c.point.y));
                   },
                   [&](const C::ZoomTo& c) {
                       if (!hasPage(c.page)) {
                           return;
                       }
                       const double w = viewport()->width() - 2 * kZoomToInset;
                       const double h = viewport()->height() - 2 * kZoomToInset;
                       // The tighter of the two ratios wins, so the whole rectangle fits. A
                       // viewport of 848 by 648 leaves 800 by 600 inside the insets; a rectangle
                       // of 200 by 100 gives ratios 4 and 6, hence scale 4. Sides under 1 count as
                       // 1, so an empty rectangle never divides by zero.
                       const double s = std::min(w / std::max(1.0, c.rect.width), h / std::max(1.0, c.rect.height));
                       setAutoScales(false);
                       setScaleFactor(s);
                       goToPoint(c.page, centreOf(c.rect));
                   },
                   [&](const C::Restore& c) {
                       if (!hasPage(c.page)) {
                           return;
                       }
                       if (c.autoScale) {
                           goToPage(c.page);
                           setAutoScales(true);  // fits the page it went to
                       } else {
                           // A fixed zoom goes the other way round: scale first, then the page at
                           // that scale.
                           setAutoScales(false);
                           setScaleFactor(c.scale);
                           goToPage(c.page);
                       }
                   },
                   [&](const C::ZoomIn&) {
                       setAutoScales(false);
                       // Steps start from the scale now shown, a fitted one included: a canvas
                       // fitted at 0.8 goes to 1.0.
                       setScaleFactor(std::min(scaleFactor() * kZoomStep, maxScaleFactor()));
                   },
                   [&](const C::ZoomOut&) {
                       setAutoScales(false);
                       setScaleFactor(std::max(scaleFactor() / kZoomStep, minScaleFactor()));
                   },
                   [&](const C::FitPage&) { setAutoScales(true); },
                   [&](const C::FitWidth&) {
                       const int page = currentPage();
                       if (page < 0) {
                           return;
                       }
                       // As shown: a turned page's width is its unrotated height.
                       const double pw = pageSize(page).width();
                       const double vw = viewport()->width();
                       // A viewport 640 wide and a page 612 wide give (640 - 28) / 612 = 1.0. A
                       // page of width 1 or less, or a viewport of 29 or less, leaves the zoom and
                       // the auto-scaling as they are.
                       if (pw > 1 && vw - kFitWidthMargin > 1) {
                           setAutoScales(false);
                           setScaleFactor((vw - kFitWidthMargin) / pw);
                       }
                   },
                   [&](const C::ActualSize&) {
                       setAutoScales(false);
                       setScaleFactor(1.0);
                   },
               },
               command.value);
}

} // namespace kestrin
