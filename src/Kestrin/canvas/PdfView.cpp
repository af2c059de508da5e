/*
 * Shows the pages of a PDF document in a scrolling view, cut into square tiles that pool workers
 * render and a cache shared by the document's views keeps. Layout gives each shown page a slot at
 * the current scale, and the scroll bars say where the slots lie in the viewport. A paint looks up
 * the tiles in view, draws what the cache has, asks workers for what is absent or stale and
 * cancels work that is no longer wanted. Workers hand results to the main thread through queued
 * calls, which store them in the cache and repaint their place; view and cache are touched there
 * alone. Changes that take several steps raise m_batch first, so that the current page, the scale
 * signal and the repaint are settled once at the end.
 */
#include "canvas/PdfView.h"

#include "annotations/FontResolver.h"
#include "annotations/MarkupDrawing.h"
#include "pdf/LargeImage.h"
#include "pdf/PdfPage.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <limits>
#include <thread>

namespace kestrin {

namespace {

using Key = PdfTileCache::Key;
constexpr int kTile = PdfTileCache::kTileSize;
// A row of tiles is one strip of a page recorded at its scale: it replays only its share.
static_assert(kTile == PdfPage::kStripRows);
// Markups are culled by their drawing bounds grown by this much (page points): captions and
// anti-aliasing may reach a little beyond them.
constexpr double kCullPadding = 6;

// Every thread of the pool warms its fonts once (see FontResolver::warmUpThread). Each task
// waits until all have started, so each runs on a thread of its own; should renders hold some
// threads meanwhile, the others stop waiting after a moment. The first warms alone before it
// starts the others: fontconfig reads its whole configuration on first use, and threads asking
// at once would each read it.
// Set as the application closes: a warm-up not yet begun is skipped then, and the close waits
// for those under way, whose painting needs the GUI that is about to go. Each counts itself in
// before it looks at the flag, so the close either sees it counted or it sees the flag.
std::atomic<bool> warmUpsClosed{false};
std::atomic<int> warmUpsRunning{0};

// Warms this thread unless the application is closing; false when it was closing.
bool warmUpUnlessClosing() {
    ++warmUpsRunning;
    const bool open = !warmUpsClosed;
    if (open) {
        FontResolver::warmUpThread();
    }
    --warmUpsRunning;
    return open;
}

// The first task starts the others from inside the pool, after its own fonts are warm. With 8
// threads it starts 7 helpers and then arrives itself, which makes the 8 arrivals the latch counts
// down.
void warmThreads(QThreadPool& pool) {
    struct Latch {
        std::mutex mutex;
        std::condition_variable allStarted;
        int pending = 0;
    };
    // Shared by the tasks, which go on running after this function has returned.
    auto latch = std::make_shared<Latch>();
    latch->pending = pool.maxThreadCount();
    auto arrive = [latch] {
        std::unique_lock lock(latch->mutex);
        if (--latch->pending == 0) {
            latch->allStarted.notify_all();
        } else {
            // The lock is let go during the wait so that others can count themselves in; the
            // predicate guards against spurious wake-ups. A task that times out has counted
            // already, so the later ones can still bring the count to zero.
            latch->allStarted.wait_for(lock, std::chrono::milliseconds(200), [&] { return latch->pending == 0; });
        }
    };
    pool.start([pool = &pool, arrive] {
        // When the application is closing no helpers are started, and this task's own wait in
        // arrive() ends by its time limit.
        if (warmUpUnlessClosing()) {
            for (int i = 1; i < pool->maxThreadCount(); ++i) {
                pool->start([arrive] {
                    warmUpUnlessClosing();
                    arrive();
                });
            }
        }
        arrive();
    });
}

// Made at the first call and kept until the process ends; the initialisation of a function's
// static is thread-safe, so a worker may call this too.
QThreadPool& renderPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // At least two threads, even where one core is reported, so that one long render does not
        // hold up every other task.
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        // Threads stay, with the fonts they warmed.
        p->setExpiryTimeout(-1);
        // Given the pool directly: calling renderPool() from here would enter the initialisation
        // of its own static again.
        warmThreads(*p);
        // A tile still being drawn when the application closes would paint text after the font
        // database is gone. The application calls this before tearing its GUI down; the views
        // are gone by then, so what is left was cancelled and ends at once.
        qAddPostRoutine([] {
            // Cancelled work looks at its flag often enough to end within a moment; the quit
            // waits no longer than this for one that does not.
            constexpr int longestWaitMs = 1000;
            // The flag goes up before the queue is emptied, so a warm-up that a thread picks up in
            // between sees it and skips its work.
            warmUpsClosed = true;
            renderPool().clear();
            // A warm-up is short and has no flag to stop it halfway.
            while (warmUpsRunning > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            renderPool().waitForDone(longestWaitMs);
        });
        return p;
    }();
    return *pool;
}

// Hashes the object numbers in their drawing order, so the same annotations drawn in another order
// give another signature. The lowest bit is set because 0 stands for an unknown signature: even a
// page without annotations gets a value other than 0.
quint64 signatureOf(const std::vector<int>& drawn) {
    return quint64(qHashRange(drawn.begin(), drawn.end(), 0x6b657374)) | 1;
}

// Page size in view points at a scale, rounded out as MuPDF rounds a page's pixels.
QSizeF viewSize(const QSizeF& size, double scale) {
    // The 0.001 absorbs floating-point noise: a product of 918.0000001 stays 918 instead of
    // becoming 919, while 743.75 still becomes 744. A side is at least 1, so a shown page has a
    // slot that is not empty.
    return QSizeF(std::max(1.0, std::ceil(size.width() * scale - 0.001)),
                  std::max(1.0, std::ceil(size.height() * scale - 0.001)));
}

// The same rounding as viewSize(), in device pixels: at 1.25 pixels per point a page 595 points
// wide is 743.75, so 744 pixels wide. Tiles at the right and bottom edges are cut to this
// rectangle.
QRect pagePixels(const QSizeF& size, double deviceScale) {
    return QRect(0, 0, std::max(1, int(std::ceil(size.width() * deviceScale - 0.001))),
                 std::max(1, int(std::ceil(size.height() * deviceScale - 0.001))));
}

std::optional<ostrel::PageScale> scaleOfPage(const QMap<int, ostrel::PageScale>& scales, int page) {
    if (auto it = scales.constFind(page); it != scales.constEnd()) {
        return *it;
    }
    return std::nullopt;
}

// Hands a worker's result to the main thread; qApp outlives every view.
template <typename F>
void onMainThread(F&& f) {
    // Queued, so the call runs later from the main thread's event loop. The view or the cache may
    // be gone by then, which is why the callers pass a QPointer and a weak_ptr and test both on
    // arrival.
    QMetaObject::invokeMethod(qApp, std::forward<F>(f), Qt::QueuedConnection);
}

} // namespace

// A piece of work as both sides see it: the main thread finds it by tile key in m_baseJobs or
// m_composeJobs, the worker holds it while it runs. One base job may stand under several keys, one
// for each tile of its run.
struct PdfView::PendingJob {
    PdfRenderCookie cookie;
    std::atomic<bool> cancelled{false};
    // The markup revisions a compose job draws, set before the job reaches the pool; base jobs
    // leave it 0.
    quint64 stamp = 0;

    // Both are needed: the flag is read between the steps of a job and while markups are drawn,
    // the cookie stops a MuPDF render that is already under way.
    void cancel() {
        cancelled.store(true);
        cookie.abort();
    }
};

// The threads start with the first view, so their fonts can warm before there is a page to draw.
// With WA_OpaquePaintEvent Qt does not clear the viewport before a paint, so paintEvent() must
// cover every pixel it is asked for.
PdfView::PdfView(QWidget* parent) : QAbstractScrollArea(parent) {
    startRenderThreads();
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

// Work that has begun may still finish after this; its queued result then finds a null QPointer
// and leaves the view alone.
PdfView::~PdfView() {
    cancelAll();
}

void PdfView::startRenderThreads() {
    renderPool();
}

// Waits for the workers alone. Their results are still queued for the main thread at that moment,
// so the event loop must run before the cache has them.
bool PdfView::waitForRendersForTesting(int milliseconds) {
    return renderPool().waitForDone(milliseconds);
}

// ---- document, layout and geometry ----

void PdfView::setDocument(const std::optional<PdfDocument>& document) {
    // Tile keys hold page, scale, column and row but not the document, so jobs left in the maps
    // would pass for jobs of the new document's tiles.
    cancelAll();
    clearTextSelection();
    m_document = document;
    m_cache = document ? PdfTileCache::forDocument(*document) : nullptr;
    m_shown = {};
    m_markups.clear();
    m_pages = m_cache ? m_cache->geometry(*document) : std::vector<PdfTileCache::PageGeometry>{};
    m_markups.resize(m_pages.size());
    const int before = m_current;
    // m_batch is a counter, not a flag, because batched steps nest. While it is above zero,
    // scrolling and afterChange() neither choose a current page nor report the scale.
    ++m_batch;
    // Set before the layout: single page mode lays out m_current alone, and the fit is measured on
    // it.
    m_current = m_pages.empty() ? -1 : 0;
    layoutPages();
    updateScrollBars();
    // Slots and scroll ranges follow from m_scale, so both are worked out again once the fitted
    // scale is known.
    if (m_autoScales && !m_pages.empty()) {
        const double fit = scaleFactorForSizeToFit();
        m_scale = fit;
        layoutPages();
        updateScrollBars();
    }
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    --m_batch;
    if (!m_pages.empty()) {
        goToPage(0);
    }
    // Compares with the page current before the change. From page 3 of one document to the next
    // one's first page, goToPage(0) finds m_current at 0 already and says nothing, and the signal
    // goes out here, once.
    if (m_current != before) {
        emit pageChanged(m_current);
    }
    afterChange();
}

void PdfView::setDisplayMode(DisplayMode mode) {
    if (mode == m_mode) {
        return;
    }
    m_mode = mode;
    layoutAgainKeepingPage();
}

void PdfView::relayout() {
    if (!m_document) {
        return;
    }
    // Renders under way have the old page geometry in their transforms. Reading the geometry again
    // also retires the tiles of pages that changed, so a result that still arrives carries an
    // outdated generation and is not stored.
    cancelAll();
    m_cache->reloadGeometry(*m_document);
    m_pages = m_cache->geometry(*m_document);
    // The markups' places on turned pages change with them.
    indexMarkups();
    layoutAgainKeepingPage();
}

void PdfView::layoutAgainKeepingPage() {
    // Scroll values of the old layout mean nothing in the new one, so the page is remembered and
    // goToPage() brings its top back to the top of the view.
    const int keep = m_current;
    ++m_batch;
    layoutPages();
    updateScrollBars();
    if (m_autoScales) {
        fitNow();
    }
    --m_batch;
    if (keep >= 0 && keep < pageCount()) {
        goToPage(keep);
    }
    reportScale();
    viewport()->update();
}

// Gives each page its slot, in view points from the document's top left corner. It takes two
// passes: the widest row sets the document's width, then each row is centred in it. With a whole
// gap g and pages 100 and 200 wide in rows of their own, the document is 200 + 2g wide and the
// narrow page starts at g + 50. It reads m_pages, m_mode, m_scale and m_current, so a change to
// one of these needs a new layout.
void PdfView::layoutPages() {
    const int n = pageCount();
    // A slot left empty means that the page is not shown; pageRect(), pageAt() and the painting
    // skip such pages.
    m_slots.assign(static_cast<std::size_t>(n), QRectF());
    std::vector<std::vector<int>> rows;
    if (m_mode == DisplayMode::single) {
        if (m_current >= 0 && m_current < n) {
            rows.push_back({m_current});
        }
    } else if (m_mode == DisplayMode::continuous) {
        for (int i = 0; i < n; ++i) {
            rows.push_back({i});
        }
    } else {
        // Pairs start at even indices: five pages give {0, 1}, {2, 3} and {4}. fitPages() and
        // updateCurrentPage() count on the same pairing.
        for (int i = 0; i < n; i += 2) {
            rows.push_back(i + 1 < n ? std::vector<int>{i, i + 1} : std::vector<int>{i});
        }
    }
    double width = 0;
    for (const std::vector<int>& row : rows) {
        double w = kPageGap * double(row.size() - 1);
        for (int i : row) {
            w += viewSize(m_pages[i].size, m_scale).width();
        }
        width = std::max(width, w);
    }
    const double documentWidth = width + 2 * kPageGap;
    double y = kPageGap;
    for (const std::vector<int>& row : rows) {
        double w = kPageGap * double(row.size() - 1);
        double h = 0;
        for (int i : row) {
            const QSizeF s = viewSize(m_pages[i].size, m_scale);
            w += s.width();
            h = std::max(h, s.height());
        }
        // Rounded down so that the row starts on a whole view point.
        double x = std::floor((documentWidth - w) / 2);
        for (int i : row) {
            const QSizeF s = viewSize(m_pages[i].size, m_scale);
            // Pages of different heights in one row are centred on each other, again on whole
            // points.
            m_slots[i] = QRectF(QPointF(x, y + std::floor((h - s.height()) / 2)), s);
            x += s.width() + kPageGap;
        }
        // The gap added after the last row is the document's bottom margin.
        y += h + kPageGap;
    }
    m_documentSize = rows.empty() ? QSizeF() : QSizeF(documentWidth, y);
}

// Where the document's corner lies in the viewport, worked out for each axis by itself. A document
// 600 wide in a view 1000 wide is centred at 200; one 1500 wide and scrolled to 300 starts at
// -300.
QPointF PdfView::documentOffset() const {
    const QSize v = viewport()->size();
    const double x = m_documentSize.width() < v.width() ? std::floor((v.width() - m_documentSize.width()) / 2)
                                                        : -horizontalScrollBar()->value();
    const double y = m_documentSize.height() < v.height() ? std::floor((v.height() - m_documentSize.height()) / 2)
                                                          : -verticalScrollBar()->value();
    return QPointF(x, y);
}

void PdfView::updateScrollBars() {
    const QSize v = viewport()->size();
    // A new range can move the scroll value, and that calls scrollContentsBy(); the batch keeps it
    // from choosing a current page from a half-finished change.
    ++m_batch;
    // Rounded up so that the last fraction can be scrolled to: a document 1500.2 wide in a view
    // 1000 wide gets the range 0 to 501. One that fits gets an empty range, and documentOffset()
    // centres it.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_documentSize.width())) - v.width()));
    horizontalScrollBar()->setPageStep(v.width());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_documentSize.height())) - v.height()));
    verticalScrollBar()->setPageStep(v.height());
    --m_batch;
}

QSizeF PdfView::pageSize(int page) const {
    return page >= 0 && page < pageCount() ? m_pages[page].size : QSizeF();
}

// The shown rectangle taken back to user space, where the transform's rotation and offset are
// undone; pageSize() gives the size as shown, rotation applied.
QRectF PdfView::pageBox(int page) const {
    if (page < 0 || page >= pageCount()) {
        return {};
    }
    const PdfTileCache::PageGeometry& g = m_pages[std::size_t(page)];
    return g.transform.inverted().mapRect(QRectF(QPointF(0, 0), g.size));
}

// Empty for a page out of range or without a slot, which the callers use as the test for a page
// that is not shown. The answer holds for the present scroll position and viewport size.
QRectF PdfView::pageRect(int page) const {
    if (page < 0 || page >= pageCount() || m_slots[page].isEmpty()) {
        return {};
    }
    return m_slots[page].translated(documentOffset());
}

// From user space to view points: the page's own transform, then the scale, then the slot's place
// in the viewport (QTransform products apply from left to right). For a page that is not shown it
// is the identity, and the two conversions below then return their point unchanged.
QTransform PdfView::pageToView(int page) const {
    const QRectF r = pageRect(page);
    if (r.isEmpty()) {
        return {};
    }
    return m_pages[page].transform * QTransform::fromScale(m_scale, m_scale) *
           QTransform::fromTranslate(r.left(), r.top());
}

QPointF PdfView::convertToView(const QPointF& pagePoint, int page) const {
    return pageToView(page).map(pagePoint);
}

QPointF PdfView::convertToPage(const QPointF& viewPoint, int page) const {
    return pageToView(page).inverted().map(viewPoint);
}

// The page under the point, or -1. With nearest set, a point outside every page gets the closest
// one, so -1 then means that no page is shown. At equal distances the lower index wins, as a later
// page must be strictly closer.
int PdfView::pageAt(const QPointF& viewPoint, bool nearest) const {
    const QPointF offset = documentOffset();
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < pageCount(); ++i) {
        if (m_slots[i].isEmpty()) {
            continue;
        }
        const QRectF r = m_slots[i].translated(offset);
        if (r.contains(viewPoint)) {
            return i;
        }
        if (nearest) {
            // How far the point lies outside the rectangle along x, 0 when within: for a page from
            // 100 to 300, x = 90 gives 10, x = 200 gives 0 and x = 320 gives 20. The distances are
            // compared squared, which needs no root and keeps the order.
            const double dx = std::max({r.left() - viewPoint.x(), 0.0, viewPoint.x() - r.right()});
            const double dy = std::max({r.top() - viewPoint.y(), 0.0, viewPoint.y() - r.bottom()});
            const double d = dx * dx + dy * dy;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
    }
    return best;
}

// ---- scale ----

void PdfView::setScaleLimits(double minimum, double maximum) {
    m_minScale = minimum;
    // A maximum below the minimum is raised to it, so the clamps elsewhere have a range to work
    // with.
    m_maxScale = std::max(minimum, maximum);
    const double clamped = std::min(std::max(m_scale, m_minScale), m_maxScale);
    if (clamped != m_scale) {
        applyScale(clamped, centreAnchor());
    }
}

void PdfView::setScaleFactor(double scale) {
    // NaN would pass through the clamp below, compare unequal to the present scale and end up in
    // the layout.
    if (!std::isfinite(scale)) {
        return;
    }
    const double clamped = std::min(std::max(scale, m_minScale), m_maxScale);
    if (clamped == m_scale) {
        return;
    }
    // The point in the middle of the view stays there. m_autoScales is left as it is: while it is
    // on, the next resize or change of mode fits the page again.
    applyScale(clamped, centreAnchor());
}

void PdfView::setAutoScales(bool on) {
    m_autoScales = on;
    if (on) {
        fitNow();
    }
}

std::vector<int> PdfView::fitPages() const {
    if (m_current < 0) {
        return {};
    }
    if (m_mode == DisplayMode::twoUp) {
        // The first page of the current pair: for current page 3 it is 3 - 1 = 2, giving {2, 3}. A
        // last page without a partner is fitted alone.
        const int first = m_current - m_current % 2;
        return first + 1 < pageCount() ? std::vector<int>{first, first + 1} : std::vector<int>{first};
    }
    return {m_current};
}

// Works out the fitting scale without applying it. The stricter direction decides: a page of 600 x
// 800 points with 900 x 600 view points to fill allows 1.5 across and 0.75 down, so the answer is
// 0.75, within the scale limits.
double PdfView::scaleFactorForSizeToFit() const {
    const std::vector<int> pages = fitPages();
    if (pages.empty()) {
        return m_scale;
    }
    double w = 0;
    double h = 0;
    for (int i : pages) {
        w += m_pages[i].size.width();
        h = std::max(h, m_pages[i].size.height());
    }
    const QSize v = viewport()->size();
    // Gaps keep their size in view points at every scale, so they come off the space before it is
    // divided by the page sizes.
    const double availableWidth = v.width() - 2.0 * kPageGap - kPageGap * double(pages.size() - 1);
    const double availableHeight = v.height() - 2.0 * kPageGap;
    double fit = std::min(availableWidth / std::max(w, 1.0), availableHeight / std::max(h, 1.0));
    // A viewport smaller than the gaps leaves zero or negative space, and the smallest allowed
    // scale is used.
    if (!std::isfinite(fit) || fit <= 0) {
        fit = m_minScale;
    }
    return std::min(std::max(fit, m_minScale), m_maxScale);
}

void PdfView::fitNow() {
    if (m_current < 0) {
        return;
    }
    const double fit = scaleFactorForSizeToFit();
    // The fitted page (or pair) sits in the middle of the view.
    const QSizeF s = m_pages[m_current].size;
    // An Anchor's point is in user space, so the middle of the page as shown is taken back through
    // the page's transform.
    QPointF middle = m_pages[m_current].transform.inverted().map(QPointF(s.width() / 2, s.height() / 2));
    if (m_mode == DisplayMode::twoUp) {
        const std::vector<int> pages = fitPages();
        if (pages.size() == 2) {
            const double y = m_pages[m_current].size.height() / 2;
            // The middle of the gap between the pair, seen from the current page: past its right
            // edge when it is the left page, before its left edge when it is the right one. The
            // gap is divided by the scale because scrollToAnchor() multiplies by it: at scale 2, a
            // page 600 points wide gives 600 + gap / 4, which is 1200 + gap / 2 in the view.
            const double x = m_current == pages[0] ? s.width() + kPageGap / 2.0 / fit : -kPageGap / 2.0 / fit;
            middle = m_pages[m_current].transform.inverted().map(QPointF(x, y));
        }
    }
    // The fitted page stays the current one, even when the middle of a pair lies nearer the
    // other page.
    ++m_batch;
    applyScale(fit, Anchor{m_current, middle});
    --m_batch;
    // applyScale() ran inside the batch, so its afterChange() did nothing; the scale signal and
    // the repaint are made up for here.
    reportScale();
    viewport()->update();
}

// Compares with the value last sent, so the many paths that end here send one signal for each real
// change.
void PdfView::reportScale() {
    if (m_scale != m_lastReportedScale) {
        m_lastReportedScale = m_scale;
        emit scaleChanged(m_scale);
    }
}

// The anchor must be found before the call, as centreAnchor() converts with the old scale and
// layout. It is in page coordinates and stays valid across the change.
void PdfView::applyScale(double scale, const Anchor& anchor) {
    ++m_batch;
    m_scale = scale;
    // The order matters: the layout reads the new scale, the scroll ranges read the new document
    // size, and scrolling is limited by those ranges.
    layoutPages();
    updateScrollBars();
    scrollToAnchor(anchor);
    --m_batch;
    afterChange();
}

// The point may lie outside the page when the middle of the view falls on a gap or margin; it
// still marks the same spot relative to the nearest page.
PdfView::Anchor PdfView::centreAnchor() const {
    const QPointF centre = QRectF(viewport()->rect()).center();
    const int page = pageAt(centre, true);
    if (page < 0) {
        return {};
    }
    return Anchor{page, convertToPage(centre, page)};
}

void PdfView::scrollToAnchor(const Anchor& anchor) {
    if (anchor.page < 0 || anchor.page >= pageCount() || m_slots[anchor.page].isEmpty()) {
        return;
    }
    // From user space to the page's shown points, then to view points within the slot. Taking off
    // half the viewport puts the target in the middle: a target at 900 in a view 1000 wide scrolls
    // to 400. Near the document's edges the scroll bars stop at their ends, and the point then
    // lies off the middle.
    const QPointF device = m_pages[anchor.page].transform.map(anchor.point) * m_scale;
    const QPointF target = m_slots[anchor.page].topLeft() + device;
    const QSize v = viewport()->size();
    ++m_batch;
    horizontalScrollBar()->setValue(int(std::lround(target.x() - v.width() / 2.0)));
    verticalScrollBar()->setValue(int(std::lround(target.y() - v.height() / 2.0)));
    --m_batch;
}

// ---- current page and navigation ----

void PdfView::setCurrent(int page) {
    if (page != m_current) {
        m_current = page;
        emit pageChanged(page);
    }
}

// Follows scrolling: the page at the middle of the view, or the nearest one, becomes current. In
// single page mode the current page decides what is laid out, so scrolling must not change it.
void PdfView::updateCurrentPage() {
    if (m_batch > 0 || m_mode == DisplayMode::single || pageCount() == 0) {
        return;
    }
    const QPointF centre = QRectF(viewport()->rect()).center();
    int page = pageAt(centre, true);
    if (m_mode == DisplayMode::twoUp && page >= 0 && !pageRect(page).contains(centre)) {
        // Between the two pages of a pair: the pair's current page stays, else its first.
        const int first = page - page % 2;
        // With page 3 current and the middle nearest to page 2, the first of the pair is 2 and
        // page 3 belongs to it, so 3 stays.
        page = m_current == first || m_current == first + 1 ? m_current : first;
    }
    if (page >= 0) {
        setCurrent(page);
    }
}

// Ends a change, once the last batch around it is closed. Inside a batch it does nothing, so
// whoever opened the batch has to settle the page, the scale and the repaint.
void PdfView::afterChange() {
    if (m_batch > 0) {
        return;
    }
    updateCurrentPage();
    reportScale();
    viewport()->update();
}

void PdfView::goToPage(int index) {
    if (index < 0 || index >= pageCount()) {
        return;
    }
    ++m_batch;
    // In single page mode the target has no slot until it is the current page, so it is laid out
    // before its top is read. Pages may differ in size, so the fit is worked out anew as well.
    if (m_mode == DisplayMode::single && index != m_current) {
        m_current = index;
        layoutPages();
        updateScrollBars();
        if (m_autoScales) {
            m_scale = scaleFactorForSizeToFit();
            layoutPages();
            updateScrollBars();
        }
    }
    // The scroll bar limits this: the last pages of a document may be unable to reach the top of
    // the view.
    verticalScrollBar()->setValue(int(m_slots[index].top()));
    --m_batch;
    const int before = m_current;
    // Set outright instead of asking what lies in the middle of the view, which may be a neighbour
    // when the pages are small or scrolling stopped at the end.
    m_current = index;
    if (before != index) {
        emit pageChanged(index);
    }
    reportScale();
    viewport()->update();
}

// Centres the point instead of aligning the page's top, and keeps the present scale.
void PdfView::goToPoint(int index, const QPointF& pagePoint) {
    if (index < 0 || index >= pageCount()) {
        return;
    }
    ++m_batch;
    if (m_mode == DisplayMode::single && index != m_current) {
        m_current = index;
        layoutPages();
        updateScrollBars();
    }
    scrollToAnchor(Anchor{index, pagePoint});
    --m_batch;
    const int before = m_current;
    m_current = index;
    if (before != index) {
        emit pageChanged(index);
    }
    viewport()->update();
}

// ---- events ----

void PdfView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layoutPages();
    updateScrollBars();
    // Changing the scroll ranges can show or hide a scroll bar, which resizes the viewport and
    // leads back here. Inside a batch no new fit is started, so a fit cannot set off another one.
    if (m_autoScales && m_batch == 0) {
        fitNow();  // keeps the current page
    } else {
        afterChange();
    }
}

// No pixels are moved: the whole viewport is repainted, mostly from cached tiles.
void PdfView::scrollContentsBy(int, int) {
    viewport()->update();
    if (m_batch == 0) {
        updateCurrentPage();
    }
}

void PdfView::setBackgroundColor(const QColor& color) {
    m_background = color;
    viewport()->update();
}

// ---- markups and annotations ----

void PdfView::indexMarkups() {
    // One index for each page, the empty ones included, as the painting looks them up by page
    // number without a check.
    m_markups.assign(m_pages.size(), PageMarkupIndex());
    if (m_shown.isEmpty()) {
        return;
    }
    // Runs parallel to m_shown: entry k is the revision of markup k.
    const std::vector<quint64> revisions = m_cache->revisionsOf(m_shown);
    // Counted first: each page's entries are made in place, in one allocation.
    std::vector<int> counts(m_pages.size(), 0);
    for (const ostrel::Markup& m : std::as_const(m_shown)) {
        if (m.pageIndex >= 0 && m.pageIndex < pageCount()) {
            ++counts[std::size_t(m.pageIndex)];
        }
    }
    std::vector<std::vector<PageMarkupIndex::Entry>> entries(m_pages.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].reserve(std::size_t(counts[i]));
    }
    // An entry refers to its markup by position in m_shown, and markups on pages the document
    // lacks still count in k. The list and the indexes therefore have to be replaced together.
    for (qsizetype k = 0; k < m_shown.size(); ++k) {
        const ostrel::Markup& m = m_shown.at(k);
        if (m.pageIndex < 0 || m.pageIndex >= pageCount()) {
            continue;
        }
        const ostrel::Rect2 b = m.drawingBounds();
        // The bounds are grown in user space, then mapped to the page's shown points. Under a
        // rotation mapRect() gives the box around the turned rectangle, so the place of a markup
        // is not lost on turned pages.
        const QRectF user = QRectF(b.x, b.y, b.width, b.height)
                                .adjusted(-kCullPadding, -kCullPadding, kCullPadding, kCullPadding);
        entries[std::size_t(m.pageIndex)].push_back(
            {int(k), m_pages[std::size_t(m.pageIndex)].transform.mapRect(user), revisions[std::size_t(k)]});
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].empty()) {
            m_markups[i] = PageMarkupIndex(std::move(entries[i]), m_pages[i].size);
        }
    }
}

void PdfView::setSkippedAnnotations(const QSet<int>& objectNumbers) {
    if (objectNumbers == m_skipped) {
        return;
    }
    m_skipped = objectNumbers;
    // The cached tiles stay for now. The check finds on a worker which annotations are drawn with
    // the new set, and repaints when that differs from what the cache knows.
    refresh();
}

void PdfView::setMarkups(const QList<ostrel::Markup>& markups, const QMap<int, ostrel::PageScale>& scales) {
    const bool scalesChanged = m_scales != scales;
    m_scales = scales;
    if (!m_cache) {
        m_shown = {};
        return;
    }
    // The list shown already, still shared: none of its markups can have changed.
    if (!scalesChanged && markups.constData() == m_shown.constData() && markups.size() == m_shown.size()) {
        return;
    }
    // The old list is kept for the comparison below, as the old entries are positions in it.
    const QList<ostrel::Markup> shownBefore = std::exchange(m_shown, markups);
    std::vector<PageMarkupIndex> before = std::move(m_markups);
    before.resize(m_pages.size());
    indexMarkups();
    if (scalesChanged) {
        viewport()->update();
        return;
    }
    // Only where markups changed: repainting a large view costs more than the change.
    QRegion dirty;
    const QRectF visible(viewport()->rect());
    for (int i = 0; i < pageCount(); ++i) {
        const QRectF page = pageRect(i);
        if (!page.intersects(visible)) {
            continue;
        }
        // An entry's bounds are in points from the page's shown corner, so scale and page position
        // are enough to place them. The extra pixel on each side takes in rounding and
        // anti-aliased edges.
        auto toView = [&](const QRectF& bounds) {
            return QRectF(page.topLeft() + bounds.topLeft() * m_scale, bounds.size() * m_scale)
                .toAlignedRect()
                .adjusted(-1, -1, 1, 1);
        };
        const std::vector<PageMarkupIndex::Entry>& was = before[std::size_t(i)].entries();
        const std::vector<PageMarkupIndex::Entry>& now = m_markups[std::size_t(i)].entries();
        // A markup added, removed or moved in the drawing order can change what covers what, so
        // the whole page is repainted then. Each position is looked up in the list it belongs to.
        const bool sameOrder = was.size() == now.size() &&
                               std::equal(was.begin(), was.end(), now.begin(), [&](const auto& a, const auto& b) {
                                   return shownBefore.at(a.markup).id == m_shown.at(b.markup).id;
                               });
        if (!sameOrder) {
            dirty += page.toAlignedRect();
            continue;
        }
        for (std::size_t k = 0; k < now.size(); ++k) {
            if (was[k].revision != now[k].revision) {
                // Both places: the old one to wipe the markup there, the new one to show it.
                dirty += toView(was[k].bounds);
                dirty += toView(now[k].bounds);
            }
        }
    }
    // paintEvent() goes through the update one rectangle at a time, so many small ones would cost
    // more than the box around them.
    if (dirty.rectCount() > 64) {
        dirty = dirty.boundingRect();
    }
    viewport()->update(dirty);
}

void PdfView::refresh() {
    requestSignatureCheck();
    viewport()->update();
}

// Asks a worker which annotations MuPDF draws now on the pages in view and hands the answer to the
// cache. One check runs at a time; a request made meanwhile is remembered and leads to one more
// check afterwards, however many there were.
void PdfView::requestSignatureCheck() {
    if (!m_document) {
        return;
    }
    if (m_checkRunning) {
        m_checkAgain = true;
        return;
    }
    std::vector<int> pages;
    const QRectF visible(viewport()->rect());
    for (int i = 0; i < pageCount(); ++i) {
        if (pageRect(i).intersects(visible)) {
            pages.push_back(i);
        }
    }
    // Left before m_checkRunning is set: with no task started, nothing would clear it again.
    if (pages.empty()) {
        return;
    }
    m_checkRunning = true;
    // The task must keep neither view nor cache alive, so it holds both weakly and looks at them
    // on the main thread.
    QPointer<PdfView> self(this);
    std::weak_ptr<PdfTileCache> cache = m_cache;
    renderPool().start([self, cache, document = *m_document, skipped = m_skipped, pages] {
        struct Drawn {
            int page;
            quint64 signature;
            std::shared_ptr<const std::vector<int>> drawn;
        };
        std::vector<Drawn> signatures;
        for (int i : pages) {
            // A page that cannot be loaded is left out, and the cache keeps what it knew of it.
            if (std::optional<PdfPage> page = document.page(i)) {
                auto drawn = std::make_shared<const std::vector<int>>(page->drawnAnnotations(skipped));
                // A braced list is evaluated from left to right, so the signature is computed
                // before the list of annotations is moved away.
                signatures.push_back({i, signatureOf(*drawn), std::move(drawn)});
            }
        }
        onMainThread([self, cache, signatures] {
            bool changed = false;
            if (std::shared_ptr<PdfTileCache> c = cache.lock()) {
                for (const Drawn& d : signatures) {
                    // Compared before the new signature is written on the next step, which would
                    // hide the change.
                    changed = changed || c->pageSignature(d.page) != d.signature;
                    c->setPageSignature(d.page, d.signature, d.drawn);
                }
            }
            // The cache was updated above whether or not this view still exists, as other views of
            // the document may share it.
            if (self) {
                self->m_checkRunning = false;
                // The running mark is cleared first; otherwise the new request would just set
                // m_checkAgain once more.
                if (std::exchange(self->m_checkAgain, false)) {
                    self->requestSignatureCheck();
                }
                if (changed) {
                    self->viewport()->update();  // stale tiles render again
                }
            }
        });
    });
}

// ---- rendering ----

double PdfView::deviceScale() const {
    // Device pixels per page point: scale 1.5 on a display with ratio 2 gives 3. This is the scale
    // in the tile keys, compared for exact equality, so paintEvent() forms the same product.
    return m_scale * viewport()->devicePixelRatioF();
}

// Finds the markups that meet a tile and sums up their revisions in a stamp, 0 when there are
// none. Painting asks for the stamp alone to see whether a composition is current; with copy set,
// the result also carries the list and the positions a worker needs for drawing.
PdfView::Markups PdfView::markupsMeeting(const Key& key, const QRect& pixels, bool copy) {
    Markups result;
    const PageMarkupIndex& index = m_markups[std::size_t(key.page)];
    if (index.empty()) {
        return result;
    }
    // Pixels divided by the scale are the page's shown points, the space of the index: at scale 2
    // the tile of column 1 starts at pixel 512, so at 256 points, and is 256 points wide.
    // m_meeting is a member so that its memory is used again from tile to tile.
    index.meeting(QRectF(QPointF(pixels.topLeft()) / key.scale, QSizeF(pixels.size()) / key.scale), m_meeting);
    if (m_meeting.empty()) {
        return result;
    }
    const std::vector<PageMarkupIndex::Entry>& entries = index.entries();
    quint64 stamp = 0;
    for (int i : m_meeting) {
        // Each step hashes in the previous result, so the stamp depends on the order as well as on
        // the revisions.
        stamp = qHashMulti(stamp, entries[std::size_t(i)].revision);
    }
    result.stamp = stamp | 1;
    if (copy) {
        // The worker holds its own reference to the list, so the positions in `drawn` stay right
        // when setMarkups() replaces m_shown meanwhile.
        result.shown = m_shown;
        result.drawn.reserve(m_meeting.size());
        for (int i : m_meeting) {
            result.drawn.push_back(entries[std::size_t(i)].markup);
        }
    }
    return result;
}

namespace {

// Draws the markups over the image; false when cancelled meanwhile.
bool drawMarkups(QImage& image, const QTransform& toPixels, const std::optional<ostrel::PageScale>& scale,
                 const QList<ostrel::Markup>& shown, const std::vector<int>& drawn,
                 const std::atomic<bool>& cancelled) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Maps user space to the pixels of this image, whose corner is the tile's corner.
    painter.setTransform(toPixels);
    for (int i : drawn) {
        if (cancelled.load() || !MarkupDrawing::draw(shown.at(i), scale, painter, cancelled)) {
            return false;
        }
    }
    return true;
}

// The base with the markups drawn over it; null when cancelled.
QImage composeTile(const QImage& base, const QTransform& toPixels, const std::optional<ostrel::PageScale>& scale,
                   const QList<ostrel::Markup>& shown, const std::vector<int>& drawn,
                   const std::atomic<bool>& cancelled) {
    // The cached base must stay without markups, to be composed again after the next edit.
    QImage image = base.copy();
    return drawMarkups(image, toPixels, scale, shown, drawn, cancelled) ? image : QImage();
}

// Calls work(0) ... work(count - 1) on this worker and on workers of the pool that are free,
// and returns when every call has returned. Helpers that start after every call was taken
// do nothing, so this never waits for a task still queued.
void forEachOnWorkers(int count, const std::function<void(int)>& work) {
    if (count <= 0) {
        return;
    }
    // Shared with the helpers, since one may start after the caller has returned. It then draws a
    // number at or beyond count and leaves without following `work`, which points into the
    // caller's frame.
    struct Shared {
        std::atomic<int> next{0};
        std::mutex mutex;
        std::condition_variable finished;
        int done = 0;
        const std::function<void(int)>* work = nullptr;
        int count = 0;
    };
    auto shared = std::make_shared<Shared>();
    shared->work = &work;
    shared->count = count;
    auto run = [shared] {
        // fetch_add() gives each index to one thread. With count 3 the numbers 0, 1 and 2 are
        // worked on, and whoever draws 3 or more stops.
        for (int i; (i = shared->next.fetch_add(1)) < shared->count;) {
            (*shared->work)(i);
            std::lock_guard lock(shared->mutex);
            // Counted after the work is done, under the mutex the caller waits with, so the caller
            // cannot miss the last one and sees all that was written.
            if (++shared->done == shared->count) {
                shared->finished.notify_all();
            }
        }
    };
    for (int helper = 1; helper < count; ++helper) {
        renderPool().start(run);
    }
    // The caller takes its share, so the work gets done even when no other thread of the pool is
    // free.
    run();
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == shared->count; });
}

// Keeps a rendered tile: its base, its base with markups when there is one, and, for the
// render's generation, which annotations MuPDF drew on the page.
void storeRendered(PdfTileCache& cache, const PdfTileCache::Key& key, quint64 generation, QImage base,
                   quint64 signature, const PdfTileCache::Buffer& baseBuffer,
                   const std::shared_ptr<const std::vector<int>>& drawn, std::vector<int> reaching,
                   std::vector<QRect> reach, QImage composed, quint64 stamp,
                   const PdfTileCache::Buffer& composedBuffer) {
    // Read before the image is moved away. The composition records it, and paintEvent() compares
    // it with the base it finds, to tell when the base has been replaced.
    const qint64 from = base.cacheKey();
    cache.storeBase(key, generation, std::move(base), signature, baseBuffer, drawn, std::move(reaching),
                    std::move(reach));
    // Null when no markup meets the tile or its drawing did not finish; the base is stored all the
    // same.
    if (!composed.isNull()) {
        cache.storeComposed(key, generation, std::move(composed), stamp, from, composedBuffer);
    }
    // The render has seen which annotations the page draws now, so its answer replaces the known
    // one, and tiles of another signature can be told as stale. A render from before a rotation
    // has an old generation and must not do so.
    if (cache.pageSignature(key.page) != signature && generation == cache.generation(key.page)) {
        cache.setPageSignature(key.page, signature, drawn);
    }
}

} // namespace

void PdfView::requestBases(std::vector<WantedTile> tiles) {
    // MuPDF culls a display list node by node and takes its global lock for every path it
    // passes, drawn or not, so each replay of a page costs the same whatever its area, and
    // replays of one list on several threads queue on that lock. Adjacent tiles of a row are
    // rendered together in one replay and cut apart afterwards.
    std::size_t first = 0;
    while (first < tiles.size()) {
        std::size_t end = first + 1;
        // A run goes on while page, scale and row stay the same and the column grows by one:
        // columns 0, 1 and 3 of a row make the runs {0, 1} and {3}. This relies on the row by row
        // order paintEvent() collects them in.
        while (end < tiles.size() && tiles[end].key.page == tiles[first].key.page &&
               tiles[end].key.scale == tiles[first].key.scale && tiles[end].key.row == tiles[first].key.row &&
               tiles[end].key.column == tiles[end - 1].key.column + 1) {
            ++end;
        }
        requestRun(std::vector<WantedTile>(std::make_move_iterator(tiles.begin() + std::ptrdiff_t(first)),
                                           std::make_move_iterator(tiles.begin() + std::ptrdiff_t(end))));
        first = end;
    }
}

// Renders a run of adjacent tiles, not empty and of one page, scale and row, in a single job. The
// worker renders the strip, cuts it into tiles and draws markups over a second strip; the main
// thread then stores each tile and ends its entry in m_baseJobs.
void PdfView::requestRun(std::vector<WantedTile> tiles) {
    // Goes to the worker with what a tile needs and comes back with what was made for it.
    struct TileTask {
        Key key;
        QRect pixels;
        QTransform toPixels;
        quint64 stamp = 0;
        QList<ostrel::Markup> shown;
        std::vector<int> drawn;
        QImage image;
        QImage composed;
        std::vector<int> reaching;  // annotations that may show in the tile
        std::vector<QRect> reach;   // the pixels each of them may change
    };
    auto job = std::make_shared<PendingJob>();
    const int page = tiles.front().key.page;
    const double scale = tiles.front().key.scale;
    std::vector<TileTask> tasks;
    tasks.reserve(tiles.size());
    QRect band;
    for (WantedTile& t : tiles) {
        // Each tile's key leads to the same job, so cancelUnneeded() can see whether any tile of
        // the run is still wanted.
        m_baseJobs.insert(t.key, job);
        // Adjacent tiles of one row join without holes. For columns 0 to 2 of a page 1200 pixels
        // wide this is 512 + 512 + 176 = 1200 pixels.
        band |= t.pixels;
        const QTransform toPixels = m_pages[page].transform * QTransform::fromScale(scale, scale) *
                                    QTransform::fromTranslate(-t.pixels.left(), -t.pixels.top());
        tasks.push_back({t.key, t.pixels, toPixels, t.markups.stamp, std::move(t.markups.shown),
                         std::move(t.markups.drawn), {}, {}, {}, {}});
    }
    QPointer<PdfView> self(this);
    std::weak_ptr<PdfTileCache> cache = m_cache;
    // Read when the work is asked for; if the page is retired before the result arrives, the
    // numbers differ and the cache does not take it.
    const quint64 generation = m_cache->generation(page);
    const std::optional<ostrel::PageScale> pageScale = scaleOfPage(m_scales, page);
    renderPool().start([self, cache, job, page, scale, band, generation, document = *m_document, skipped = m_skipped,
                        hook = m_renderHook, pageScale, tasks = std::move(tasks)]() mutable {
        QImage image;
        quint64 signature = 0;
        std::shared_ptr<const std::vector<int>> drawn;
        if (!job->cancelled.load()) {
            if (hook) {
                hook();
            }
            if (std::optional<PdfPage> p = document.page(page)) {
                image = p->render(scale, band, skipped, job->cookie);
                // Read after the render, as the cookie collects the annotations while it runs.
                drawn = std::make_shared<const std::vector<int>>(job->cookie.drawnAnnotations());
                signature = signatureOf(*drawn);
            }
        }
        bool aborted = job->cancelled.load() || job->cookie.aborted();
        if (!aborted && image.isNull()) {
            // MuPDF could not draw it: white, rather than asking again and again.
            image = QImage(band.size(), QImage::Format_RGB32);
            image.fill(Qt::white);
        }
        // MuPDF's pixels are opaque: as RGB32 the main thread copies them instead of blending.
        if (image.format() == QImage::Format_ARGB32_Premultiplied) {
            // Changes how the pixels are labelled, not the pixels.
            image.reinterpretAsFormat(QImage::Format_RGB32);
        }
        // Taken now that the image is final. Each tile of the run names this same buffer, so the
        // cache counts the strip's memory once.
        const PdfTileCache::Buffer baseBuffer = PdfTileCache::Buffer::of(image);
        std::vector<TileTask*> marked;
        for (TileTask& task : tasks) {
            if (!aborted) {
                // From page pixels to the strip's own: a tile at 1024 in a strip that starts at
                // 512 is cut at 512. A run of one tile needs no cut.
                task.image =
                    tasks.size() == 1 ? image : PdfTileCache::cut(image, task.pixels.translated(-band.topLeft()));
                // Kept with the tile so that patchOf() can later tell which pixels an annotation
                // taken off the page had touched.
                task.reaching = job->cookie.annotationsReaching(task.pixels, &task.reach);
                if (!task.drawn.empty()) {
                    marked.push_back(&task);
                }
            }
        }
        // Should no image come back, the tiles are stored without compositions, and the next paint
        // asks requestCompose() for them.
        QImage layered = marked.empty() ? QImage() : newLargeImage(image.size(), image.format());
        if (!layered.isNull()) {
            // One image for the row takes the markups of all its tiles. Each worker copies its
            // tile's part of the base there and draws that tile's markups over it: the copy is
            // shared out as well, and tiles without markups are not copied at all.
            uchar* bits = layered.bits();
            // The pointers are taken once, before the work is shared out: asking a QImage for
            // writable bits may detach it, which must not happen on several threads at once.
            const qsizetype stride = layered.bytesPerLine();
            const uchar* base = image.constBits();
            const qsizetype baseStride = image.bytesPerLine();
            forEachOnWorkers(int(marked.size()), [&](int i) {
                TileTask& task = *marked[std::size_t(i)];
                const QRect r = task.pixels.translated(-band.topLeft());
                // Four bytes for each RGB32 pixel: a tile 512 pixels into the strip starts 2048
                // bytes into each row. The tiles do not overlap, so the workers write side by side
                // without a lock.
                uchar* first = bits + qsizetype(r.top()) * stride + qsizetype(r.left()) * 4;
                const uchar* from = base + qsizetype(r.top()) * baseStride + qsizetype(r.left()) * 4;
                for (int y = 0; y < r.height(); ++y) {
                    std::memcpy(first + y * stride, from + y * baseStride, std::size_t(r.width()) * 4);
                }
                // Wraps the strip's memory without owning it, which holds because `layered`
                // outlives the call to forEachOnWorkers().
                QImage target(first, r.width(), r.height(), stride, layered.format());
                if (drawMarkups(target, task.toPixels, pageScale, task.shown, task.drawn, job->cancelled)) {
                    task.composed = PdfTileCache::cut(layered, r);
                }
            });
        }
        const PdfTileCache::Buffer composedBuffer = PdfTileCache::Buffer::of(layered);
        // From here on the tiles' own images are what keeps the pixels alive.
        image = QImage();
        layered = QImage();
        // Asked again, as a cancellation may have come while the markups were drawn.
        aborted = aborted || job->cancelled.load();
        onMainThread([self, cache, job, generation, tasks = std::move(tasks), signature, drawn, aborted, baseBuffer,
                      composedBuffer]() mutable {
            std::shared_ptr<PdfTileCache> c = cache.lock();
            for (TileTask& task : tasks) {
                if (c && !aborted) {
                    storeRendered(*c, task.key, generation, std::move(task.image), signature, baseBuffer, drawn,
                                  std::move(task.reaching), std::move(task.reach), std::move(task.composed),
                                  task.stamp, composedBuffer);
                }
                // Done for cancelled work too, so that no key stays behind and blocks a new
                // request for its tile.
                if (self) {
                    self->jobEnded(task.key, job, false);
                }
            }
        });
    });
}

// Which part of a stale tile to draw again, or nothing when there is no base of the right size to
// build on or it is not known what was drawn then or is drawn now.
std::optional<QRect> PdfView::patchOf(const PdfTileCache::Tile* tile, const Key& key, const QRect& pixels) const {
    if (!tile || !tile->hasBase || !tile->baseDrawn || tile->base.size() != pixels.size()) {
        return std::nullopt;
    }
    const std::shared_ptr<const std::vector<int>> now = m_cache->pageDrawn(key.page);
    if (!now) {
        return std::nullopt;
    }
    return PdfTileCache::partToRedraw(*tile->baseDrawn, tile->baseReaching, tile->baseReach, *now, pixels);
}

// Renders a small part of a stale tile and lays it over a copy of the old base. The tile must be
// one patchOf() gave a part for: its base has the tile's size and its list of drawn annotations is
// known.
void PdfView::requestPatch(WantedTile tile, const PdfTileCache::Tile& stale, const QRect& part) {
    auto job = std::make_shared<PendingJob>();
    m_baseJobs.insert(tile.key, job);
    const int page = tile.key.page;
    const double scale = tile.key.scale;
    const QTransform toPixels = m_pages[page].transform * QTransform::fromScale(scale, scale) *
                                QTransform::fromTranslate(-tile.pixels.left(), -tile.pixels.top());
    QPointer<PdfView> self(this);
    std::weak_ptr<PdfTileCache> cache = m_cache;
    const quint64 generation = m_cache->generation(page);
    const std::optional<ostrel::PageScale> pageScale = scaleOfPage(m_scales, page);
    renderPool().start([self, cache, job, page, scale, tile = std::move(tile), part, toPixels, generation, pageScale,
                        base = stale.base, then = stale.baseDrawn, reaching = stale.baseReaching,
                        reach = stale.baseReach, document = *m_document, skipped = m_skipped,
                        hook = m_renderHook]() mutable {
        // `stale` belongs to the cache and may be gone by now, so the task works from the copies
        // it captured, which hold on to the old pixels and lists.
        const QSize size = tile.pixels.size();
        const bool marked = !tile.markups.drawn.empty();
        // The new base, and below it the base with the markups when any meet the tile: one
        // block, as fresh memory is slow to come page by page (see newLargeImage).
        QImage block;
        std::shared_ptr<const std::vector<int>> drawn;
        if (!job->cancelled.load()) {
            if (hook) {
                hook();
            }
            if (std::optional<PdfPage> p = document.page(page)) {
                QImage patch = p->render(scale, part, skipped, job->cookie);
                drawn = std::make_shared<const std::vector<int>>(job->cookie.drawnAnnotations());
                // Should more have changed since the part was chosen, the whole tile again.
                const std::optional<QRect> still =
                    PdfTileCache::partToRedraw(*then, reaching, reach, *drawn, tile.pixels);
                QRect over = part;
                // The part was chosen from the annotations the cache knew; this render tells which
                // ones are drawn now. If it failed, or the changed area is no longer within the
                // part, the tile is rendered in full.
                if ((patch.isNull() || !still || !part.contains(*still)) && !job->cancelled.load()) {
                    patch = p->render(scale, tile.pixels, skipped, job->cookie);
                    drawn = std::make_shared<const std::vector<int>>(job->cookie.drawnAnnotations());
                    over = tile.pixels;
                }
                // A tile of 512 x 512 with markups gets a block 512 wide and 1024 high: the base
                // in the upper half, the composition in the lower.
                block = patch.isNull() ? QImage()
                                       : newLargeImage(QSize(size.width(), size.height() * (marked ? 2 : 1)),
                                                       QImage::Format_RGB32);
                if (!block.isNull()) {
                    const std::size_t rowBytes = std::size_t(size.width()) * 4;
                    for (int y = 0; y < size.height(); ++y) {
                        // The whole old base first; the new pixels then replace the part that
                        // changed.
                        std::memcpy(block.scanLine(y), base.constScanLine(y), rowBytes);
                    }
                    // MuPDF's pixels are opaque: premultiplied they are the same bytes as RGB32.
                    const QPoint at = over.topLeft() - tile.pixels.topLeft();
                    // For a tile that starts at pixel 512 and a part that starts at 600, `at` is
                    // 88, so each row is written from byte 352 on.
                    for (int y = 0; y < over.height(); ++y) {
                        std::memcpy(block.scanLine(at.y() + y) + std::ptrdiff_t(at.x()) * 4, patch.constScanLine(y),
                                    std::size_t(over.width()) * 4);
                    }
                }
            }
        }
        bool aborted = job->cancelled.load() || job->cookie.aborted();
        if (!aborted && block.isNull()) {
            // MuPDF could not draw it: white, rather than asking again and again.
            block = QImage(size.width(), size.height() * (marked ? 2 : 1), QImage::Format_RGB32);
            block.fill(Qt::white);
        }
        std::vector<QRect> reachNow;
        std::vector<int> reachingNow;
        QImage image;
        QImage composed;
        if (!aborted) {
            reachingNow = job->cookie.annotationsReaching(tile.pixels, &reachNow);
            if (marked) {
                // Written before any cut shares the block, which would then be copied first.
                const qsizetype stride = block.bytesPerLine();
                uchar* below = block.bits() + qsizetype(size.height()) * stride;
                // Both halves have the same row length, so one copy moves the whole base.
                std::memcpy(below, block.constBits(), std::size_t(stride) * std::size_t(size.height()));
                QImage target(below, size.width(), size.height(), stride, block.format());
                if (drawMarkups(target, toPixels, pageScale, tile.markups.shown, tile.markups.drawn, job->cancelled)) {
                    composed = PdfTileCache::cut(block, QRect(QPoint(0, size.height()), size));
                }
            }
            image = PdfTileCache::cut(block, QRect(QPoint(0, 0), size));
        }
        aborted = aborted || job->cancelled.load();
        const quint64 signature = drawn ? signatureOf(*drawn) : 0;
        // Base and composition lie in the same block and both name it, so it is counted once and
        // stays while either is kept.
        const PdfTileCache::Buffer buffer = PdfTileCache::Buffer::of(block);
        block = QImage();
        onMainThread([self, cache, job, generation, key = tile.key, stamp = tile.markups.stamp,
                      image = std::move(image), composed = std::move(composed), signature, drawn, buffer,
                      reachingNow = std::move(reachingNow), reachNow = std::move(reachNow), aborted]() mutable {
            std::shared_ptr<PdfTileCache> c = cache.lock();
            if (c && !aborted) {
                storeRendered(*c, key, generation, std::move(image), signature, buffer, drawn, std::move(reachingNow),
                              std::move(reachNow), std::move(composed), stamp, buffer);
            }
            if (self) {
                self->jobEnded(key, job, false);
            }
        });
    });
}

// Draws new markups over a base that is current, without MuPDF. A tile has at most one such job in
// the map: one with the same stamp is left to finish, one for older revisions is cancelled and
// replaced.
void PdfView::requestCompose(const Key& key, const QRect& pixels, const QImage& base, Markups markups) {
    if (auto it = m_composeJobs.find(key); it != m_composeJobs.end()) {
        if ((*it)->stamp == markups.stamp) {
            return;
        }
        (*it)->cancel();
        m_composeJobs.erase(it);
    }
    auto job = std::make_shared<PendingJob>();
    job->stamp = markups.stamp;
    m_composeJobs.insert(key, job);
    QPointer<PdfView> self(this);
    std::weak_ptr<PdfTileCache> cache = m_cache;
    const quint64 generation = m_cache->generation(key.page);
    const QTransform toPixels = m_pages[key.page].transform * QTransform::fromScale(key.scale, key.scale) *
                                QTransform::fromTranslate(-pixels.left(), -pixels.top());
    const std::optional<ostrel::PageScale> scale = scaleOfPage(m_scales, key.page);
    // Holding the base image keeps its pixels alive even if the cache lets the tile go meanwhile.
    renderPool().start([self, cache, job, key, generation, toPixels, scale, base, shown = std::move(markups.shown),
                        drawn = std::move(markups.drawn)] {
        QImage image;
        if (!job->cancelled.load()) {
            image = composeTile(base, toPixels, scale, shown, drawn, job->cancelled);
        }
        const bool aborted = job->cancelled.load() || image.isNull();
        onMainThread([self, cache, job, key, generation, image = std::move(image), from = base.cacheKey(),
                      aborted]() mutable {
            std::shared_ptr<PdfTileCache> c = cache.lock();
            if (c && !aborted) {
                // The copy has memory of its own, so no larger buffer is named here.
                c->storeComposed(key, generation, std::move(image), job->stamp, from);
            }
            if (self) {
                self->jobEnded(key, job, true);
            }
        });
    });
}

void PdfView::jobEnded(const Key& key, const std::shared_ptr<PendingJob>& job, bool compose) {
    QHash<Key, std::shared_ptr<PendingJob>>& jobs = compose ? m_composeJobs : m_baseJobs;
    // The entry is removed if it is still this job's: after a cancellation a newer job may stand
    // under the same key, and its entry must stay.
    if (auto it = jobs.find(key); it != jobs.end() && *it == job) {
        jobs.erase(it);
    }
    const QRectF page = pageRect(key.page);
    if (key.scale != deviceScale() || page.isEmpty()) {
        viewport()->update(); // a stand-in of another scale may show anywhere on the page
        return;
    }
    // View points for each pixel of the tile: with two device pixels to a point this is 0.5, and a
    // tile of 512 pixels covers 256 points.
    const double toView = m_scale / key.scale;
    const QRectF tile(page.topLeft() + QPointF(key.column, key.row) * (kTile * toView),
                      QSizeF(kTile, kTile) * toView);
    viewport()->update(tile.toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Drops the jobs whose tiles are in neither set. After scrolling, a run over columns 0 to 2 with
// just column 2 still in view loses two keys but goes on rendering, and its result is stored for
// all three tiles.
void PdfView::cancelUnneeded(const QSet<Key>& base, const QSet<Key>& composed) {
    // A base job renders a run of tiles: it goes on while any of them is still wanted.
    QSet<const PendingJob*> wanted;
    // A first pass of its own, since whether a job may be cancelled depends on all its keys, which
    // a hash gives in no particular order.
    for (auto it = m_baseJobs.cbegin(); it != m_baseJobs.cend(); ++it) {
        if (base.contains(it.key())) {
            wanted.insert(it->get());
        }
    }
    for (auto it = m_baseJobs.begin(); it != m_baseJobs.end();) {
        if (!base.contains(it.key())) {
            if (!wanted.contains(it->get())) {
                (*it)->cancel();
            }
            it = m_baseJobs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_composeJobs.begin(); it != m_composeJobs.end();) {
        // A compose job belongs to one tile, so it can be cancelled with its key.
        if (!composed.contains(it.key())) {
            (*it)->cancel();
            it = m_composeJobs.erase(it);
        } else {
            ++it;
        }
    }
}

void PdfView::cancelAll() {
    // With nothing wanted, every job is cancelled and both maps end up empty.
    cancelUnneeded({}, {});
}

// Draws nothing here. paintEvent() calls it last, without a clip, on top of pages and text
// selection.
void PdfView::paintOverPages(QPainter&) {}

// Works in three steps: it decides for each tile in view what to show and what to ask for, then
// sends the requests and cancels the rest, then draws. Keeping the drawing last leaves the painter
// with one list of images for each page, whatever happens to the cache entries.
void PdfView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    if (!m_document || !m_cache) {
        painter.fillRect(event->rect(), m_background);
        m_frameComplete = false;
        return;
    }
    const double dpr = viewport()->devicePixelRatioF();
    const double ds = m_scale * dpr;
    const QRectF visible(viewport()->rect());
    const QRectF updated(event->rect());
    const QPointF offset = documentOffset();
    bool complete = true;
    // These collect the tiles in view that still need work, including those whose job is already
    // running; cancelUnneeded() ends everything else, such as jobs of the scale before a zoom.
    QSet<Key> neededBase;
    QSet<Key> neededCompose;
    m_cache->beginPaint();

    // What to draw, worked out first; tiles are requested for the whole view, drawn only
    // where the update asks.
    struct Blit {
        QRectF target;
        QImage image;
    };
    struct PagePaint {
        QRect rect;
        QRegion missing;  // no tile of this scale yet
        std::vector<Blit> standIns;
        std::vector<Blit> tiles;
    };
    std::vector<PagePaint> pages;
    std::vector<WantedTile> wantedBase;  // row by row, left to right

    for (int i = 0; i < pageCount(); ++i) {
        if (m_slots[i].isEmpty()) {
            continue;
        }
        const QRectF r = m_slots[i].translated(offset);
        const QRectF shown = r.intersected(visible);
        if (shown.isEmpty()) {
            continue;
        }
        const QRect all = pagePixels(m_pages[i].size, ds);
        // The visible part of the page in device pixels from its own corner. With ratio 2 and 300
        // points of the page scrolled off the top it starts at pixel 600, so the first row is 600
        // / 512 = 1.
        const QRectF inPage((shown.topLeft() - r.topLeft()) * dpr, shown.size() * dpr);
        const int c0 = std::max(0, int(inPage.left()) / kTile);
        const int r0 = std::max(0, int(inPage.top()) / kTile);
        // The last column is limited by the page: 1200 pixels across end at (1200 - 1) / 512 = 2.
        const int c1 = std::min((all.width() - 1) / kTile, int(std::ceil(inPage.right())) / kTile);
        const int r1 = std::min((all.height() - 1) / kTile, int(std::ceil(inPage.bottom())) / kTile);
        auto targetOf = [&](const QRect& pixels, double scale) {
            return QRectF(r.topLeft() + QPointF(pixels.topLeft()) * (m_scale / scale),
                          QSizeF(pixels.size()) * (m_scale / scale));
        };

        PagePaint page;
        page.rect = r.toAlignedRect();
        for (int row = r0; row <= r1; ++row) {
            for (int col = c0; col <= c1; ++col) {
                const Key key{i, ds, col, row};
                // Cut to the page: on a page 1200 pixels wide, the tile of column 2 is 1200 - 1024
                // = 176 pixels wide.
                const QRect pixels = QRect(col * kTile, row * kTile, kTile, kTile) & all;
                const QRectF target = targetOf(pixels, ds);
                PdfTileCache::Tile* tile = m_cache->find(key);
                const bool hasBase = tile && tile->hasBase;
                const bool baseCurrent = hasBase && m_cache->baseCurrent(*tile, i);
                const Markups markups = markupsMeeting(key, pixels, false);
                QImage image;
                if (hasBase && markups.stamp == 0) {
                    if (!tile->composed.isNull() && baseCurrent) {
                        m_cache->dropComposed(key);
                    }
                    image = tile->base;
                } else if (hasBase) {
                    // An older composition stays until the new one comes.
                    image = tile->composed.isNull() ? tile->base : tile->composed;
                    // A composition is current when it shows the present markup revisions and was
                    // made from the very base now kept; a base rendered anew makes it outdated
                    // even if no markup changed.
                    const bool composedCurrent = !tile->composed.isNull() && tile->composedStamp == markups.stamp &&
                                                 tile->composedFrom == tile->base.cacheKey();
                    if (!composedCurrent) {
                        complete = false;
                        // On a stale base a composition would be wasted: the request for the new
                        // base below takes the markups along and brings both.
                        if (baseCurrent) {
                            neededCompose.insert(key);
                            requestCompose(key, pixels, tile->base, markupsMeeting(key, pixels, true));
                        }
                    }
                }
                // A stale base is still drawn in this paint while its replacement is on the way,
                // so the page does not flash white.
                if (!baseCurrent) {
                    complete = false;
                    neededBase.insert(key);
                    if (!m_baseJobs.contains(key)) {
                        // Annotations taken off the page: only where they were is drawn again,
                        // unless that is most of the tile (a row of tiles renders in one go).
                        const std::optional<QRect> part = patchOf(tile, key, pixels);
                        // A part of 200 x 300 in a full tile counts 120000 against 262144 and is
                        // patched; one of 400 x 400 counts 320000, and the whole tile is rendered.
                        if (part && !part->isEmpty() &&
                            2 * qint64(part->width()) * part->height() <= qint64(pixels.width()) * pixels.height()) {
                            requestPatch({key, pixels, markupsMeeting(key, pixels, true)}, *tile, *part);
                        } else {
                            wantedBase.push_back({key, pixels, markupsMeeting(key, pixels, true)});
                        }
                    }
                }
                if (image.isNull()) {
                    page.missing += target.toAlignedRect();
                } else if (target.intersects(updated)) {
                    page.tiles.push_back({target, std::move(image)});
                }
            }
        }
        page.missing &= event->region();
        if (!page.missing.isEmpty()) {
            // Whatever other scales left of the page, coarse first, there alone: scaling them
            // over tiles that are there already would only cost the main thread time.
            std::vector<std::pair<Key, const PdfTileCache::Tile*>> others = m_cache->tilesOfPage(i);
            std::sort(others.begin(), others.end(),
                      [](const auto& a, const auto& b) { return a.first.scale < b.first.scale; });
            const QRect area = page.missing.boundingRect();
            for (const auto& [key, tile] : others) {
                if (key.scale == ds) {
                    continue;
                }
                // The size comes from the image, as tiles at the page's edges are smaller than
                // kTile.
                const QRect pixels(key.column * kTile, key.row * kTile, tile->base.width(), tile->base.height());
                const QRectF target = targetOf(pixels, key.scale);
                if (target.intersects(area) && page.missing.intersects(target.toAlignedRect())) {
                    page.standIns.push_back({target, tile->composed.isNull() ? tile->base : tile->composed});
                }
            }
        }
        pages.push_back(std::move(page));
    }
    // After the loop, when both sets are complete, and before new runs are queued, so that workers
    // busy with unwanted tiles come free for them.
    cancelUnneeded(neededBase, neededCompose);
    requestBases(std::move(wantedBase));

    // Drawn one rectangle of the update at a time: clipped to a plain rectangle, Qt copies
    // the opaque tiles and fills with memset. Under a clip of several rectangles every row
    // goes through its span functions, which Qt 6.4 splits over the global thread pool while
    // this thread waits for those threads. For the same reason stand-ins are scaled without
    // smoothing (a moment's blockiness instead of a stall).
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QRegion pageArea;
    for (const PagePaint& page : pages) {
        pageArea += page.rect;
    }
    auto blit = [&](const Blit& b) {
        // Sizes match when a view point is one device pixel, and the tile is then copied as it is;
        // otherwise it is scaled into its target.
        if (b.target.size() == QSizeF(b.image.size())) {
            painter.drawImage(b.target.topLeft(), b.image);
        } else {
            painter.drawImage(b.target, b.image);
        }
    };
    for (const QRect& area : event->region()) {
        painter.setClipRect(area);
        for (const QRect& background : QRegion(area) - pageArea) {
            painter.fillRect(background, m_background);
        }
        for (const PagePaint& page : pages) {
            const QRect part = page.rect & area;
            if (part.isEmpty()) {
                continue;
            }
            if (dpr != 1.0) {
                painter.fillRect(part, Qt::white);  // tiles may end half a point short
            }
            for (const QRect& hole : page.missing & part) {
                painter.setClipRect(hole);
                painter.fillRect(hole, Qt::white);
                for (const Blit& b : page.standIns) {
                    if (b.target.intersects(hole)) {
                        blit(b);
                    }
                }
            }
            painter.setClipRect(part);
            for (const Blit& b : page.tiles) {
                if (b.target.intersects(part)) {
                    blit(b);
                }
            }
        }
    }
    painter.setClipping(false);
    paintTextSelection(painter);
    paintOverPages(painter);
    // Covers every tile in view, not just the repainted area: true when each had a current base
    // and, where markups meet it, a current composition.
    m_frameComplete = complete;
    if (complete) {
        emit frameComplete();
    }
}

} // namespace kestrin
