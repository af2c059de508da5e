/*
 * Serves page thumbnails from a bounded cache and renders missing ones on worker threads. image()
 * answers from the cache, joins a render of the same key or has State::start queue one; the worker
 * posts its image to State::finish on the main thread, which caches it and calls the waiters.
 * Store and jobs share the State, so late results still find it once the store is gone. Generation
 * numbers tie invalidation to rendering: finish starts over when the page's number has moved on.
 * One mutex guards cache, document and generations; runningMutex guards the list of running stops.
 */
#include "thumbnails/PageThumbnailStore.h"

#include "annotations/MarkupDrawing.h"
#include "pdf/PdfPage.h"

#include <QCache>
#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

namespace kestrin {

namespace {

// A render of 144 × 186 pixels costs 107136 bytes, so with thumbnails of that size the entry count
// is met first; the byte limit rules once entries average more than about 559000 bytes.
constexpr qsizetype kCacheBytes = 64 * 1024 * 1024;
constexpr int kCacheEntries = 120;
// Far beyond any thumbnail; keeps a stray size from asking for a huge image.
constexpr double kMaxPoints = 4096;

// Zero, negative, infinite and NaN sizes all become 0, so they share one key per page.
double wholePoints(double value) {
    if (!std::isfinite(value) || value <= 0) {
        return 0;
    }
    return std::round(std::min(value, kMaxPoints));
}

} // namespace

struct PageThumbnailStore::State {
    struct Render {
        // Tells this render from a later one under the same key.
        quint64 id = 0;
        quint64 generation = 0;
        int pageIndex = 0;
        QSizeF size;
        std::vector<Completion> waiters;
    };

    // A render and its copy at the display's size (the same image when the sizes agree).
    struct Cached {
        QImage image;
        // Null when no display ratio was set as the render was queued.
        QImage shown;
    };

    mutable QMutex mutex;
    QCache<QString, Cached> cache{kCacheBytes};
    QHash<int, QSet<QString>> keysByPage; // may name keys the cache evicted since
    PdfDocument::WeakRef document;
    // Pages and document draw from one counter, so a later invalidation has the higher number
    // whichever kind it is.
    quint64 counter = 0;
    quint64 documentGeneration = 0;
    QHash<int, quint64> pageGenerations;

    // Main thread only.
    QHash<QString, Render> inFlight;
    quint64 renderCounter = 0;
    // Counts jobs, not entries of inFlight: a superseded render has left the map but counts until
    // its worker reports back.
    int underWay = 0;
    double displayRatio = 0;
    ContentSource contentSource;
    Renderer renderer = [](const PdfDocument& document, int pageIndex, QSize pixels,
                           const ThumbnailContent& content, ThumbnailStop& stop) {
        return renderPage(document, pageIndex, pixels, content, stop);
    };
    std::atomic<bool> alive{true};
    // The stops of the renders under way, so that the store's end calls them off.
    std::mutex runningMutex;
    std::vector<std::shared_ptr<ThumbnailStop>> running;
    QThreadPool pool;

    // The caller holds the mutex, as for the other functions ending in Locked; it is not
    // recursive, so locking it again would hang. With the document at 5 and page 3 invalidated at
    // 6, page 3 gives 6 and the other pages 5.
    quint64 generationLocked(int pageIndex) const {
        return std::max(documentGeneration, pageGenerations.value(pageIndex, 0));
    }
    quint64 generation(int pageIndex) const {
        QMutexLocker lock(&mutex);
        return generationLocked(pageIndex);
    }

    // The page numbers can go because the new document generation is higher than all of them,
    // which also makes every render in flight stale.
    void clearLocked() {
        cache.clear();
        keysByPage.clear();
        pageGenerations.clear();
        documentGeneration = ++counter;
    }

    // Removing a key the cache has already evicted does nothing. The generation advances even when
    // nothing was cached, since a render of the page may be in flight.
    void invalidateLocked(int pageIndex) {
        for (const QString& key : keysByPage.take(pageIndex)) {
            cache.remove(key);
        }
        pageGenerations.insert(pageIndex, ++counter);
    }

    void insert(int pageIndex, const QString& key, const QImage& image, const QImage& shown) {
        QMutexLocker lock(&mutex);
        const qsizetype cost = std::max<qsizetype>(1, qsizetype(image.width()) * image.height() * 4);
        // QCache owns the object from here and deletes it at once when its cost exceeds the limit:
        // 8192 × 8192 pixels cost 256 MiB, so such an image reaches its callers uncached and its
        // key is not noted.
        if (!cache.insert(key, new Cached{image, shown}, cost)) {
            return;
        }
        keysByPage[pageIndex].insert(key);
        // QCache bounds the bytes only; lowering its limit just below the total drops the least
        // recently used entries until the count fits as well.
        while (cache.count() > kCacheEntries) {
            cache.setMaxCost(cache.totalCost() - 1);
        }
        // Without this the lowered limit would stay and shrink the cache for good.
        cache.setMaxCost(kCacheBytes);
    }

    // Queues a render of the key for the waiters, under the page's current generation.
    static void start(const std::shared_ptr<State>& self, const QString& key, int pageIndex, const QSizeF& size,
                      std::vector<Completion> waiters);
    // Back on the main thread with a worker's image.
    static void finish(const std::shared_ptr<State>& self, const QString& key, quint64 id, const QImage& image,
                       const QImage& shown);
};

void PageThumbnailStore::State::start(const std::shared_ptr<State>& self, const QString& key, int pageIndex,
                                      const QSizeF& size, std::vector<Completion> waiters) {
    std::optional<PdfDocument> document = self->document.lock();
    if (!document || !self->alive.load()) {
        // With the document released or the store gone, the waiters are answered on the spot and
        // nothing is counted or queued.
        for (const Completion& waiter : waiters) {
            waiter(std::nullopt);
        }
        return;
    }
    Render render;
    render.id = ++self->renderCounter;
    // Read before the content is gathered, so that an invalidation from here on shows up as a
    // difference in finish().
    render.generation = self->generation(pageIndex);
    render.pageIndex = pageIndex;
    render.size = size;
    render.waiters = std::move(waiters);
    const quint64 id = render.id;
    self->inFlight.insert(key, std::move(render));
    ++self->underWay;

    ThumbnailContent content = self->contentSource ? self->contentSource(pageIndex) : ThumbnailContent{};
    // The default QSize is invalid, which tells the worker to make no display copy.
    const QSize shownPixels = self->displayRatio > 0 ? shownSize(size, self->displayRatio) : QSize();
    // The job holds its own document handle and a copy of the renderer, so setRenderer() affects
    // only renders queued later. It is mutable so that the handles can be moved on to the main
    // thread.
    self->pool.start([state = self, document = std::move(*document), key, id, pageIndex, pixels = renderSize(size),
                      shownPixels, content = std::move(content), renderer = self->renderer]() mutable {
        QImage image;
        QImage shown;
        auto stop = std::make_shared<ThumbnailStop>();
        bool started = false;
        {
            const std::lock_guard lock(state->runningMutex);
            // Check and registration share one lock with the destructor: a worker either registers
            // first and is stopped there, or sees alive false and skips the drawing. Null images
            // are posted even then, because finish() must still answer the waiters.
            if (state->alive.load()) {
                state->running.push_back(stop);
                started = true;
            }
        }
        if (started) {
            image = renderer(document, pageIndex, pixels, content, *stop);
            {
                const std::lock_guard lock(state->runningMutex);
                std::erase(state->running, stop);
            }
            // Scaled here, so that the main thread paints it without scaling.
            if (!image.isNull() && shownPixels.isValid()) {
                // A 72 × 93 thumbnail at ratio 2 needs 144 × 186, the render itself, and shares
                // its pixels; at ratio 1.5 it is scaled to 108 × 140.
                shown = image.size() == shownPixels
                            ? image
                            : image.scaled(shownPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
        }
        // The document and the state are let go on the main thread, never in the pool that
        // the state owns.
        QMetaObject::invokeMethod(
            qApp,
            [state = std::move(state), document = std::move(document), key, id, image = std::move(image),
             shown = std::move(shown)] { finish(state, key, id, image, shown); },
            Qt::QueuedConnection);
    });
}

void PageThumbnailStore::State::finish(const std::shared_ptr<State>& self, const QString& key, quint64 id,
                                       const QImage& image, const QImage& shown) {
    // Comes before the early returns, because each queued job reports back once, superseded or
    // not.
    --self->underWay;
    auto found = self->inFlight.find(key);
    if (found == self->inFlight.end() || found->id != id) {
        return; // superseded by a render asked after an invalidation; its callers went there
    }
    // Taken out of the map before anything else runs: start() inserts the same key again, and a
    // waiter may call image() for it.
    Render render = std::move(*found);
    self->inFlight.erase(found);
    if (render.generation != self->generation(render.pageIndex)) {
        // The page changed while it rendered: render it again for the same callers.
        start(self, key, render.pageIndex, render.size, std::move(render.waiters));
        return;
    }
    std::optional<QImage> result;
    // A null image is not cached; the callers get none, and the next image() call tries again.
    if (!image.isNull()) {
        result = image;
        self->insert(render.pageIndex, key, image, shown);
    }
    for (const Completion& waiter : render.waiters) {
        waiter(result);
    }
}

// Half the ideal thread count, held between 1 and 4: 1 core gives 1 thread, 6 give 3, 16 give 4.
PageThumbnailStore::PageThumbnailStore() : m_state(std::make_shared<State>()) {
    // Renders of one document take turns recording their pages, and the main thread and the
    // canvas need cores too: a few threads are as fast and leave the interface responsive.
    m_state->pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
}

PageThumbnailStore::~PageThumbnailStore() {
    // Renders under way are called off and still call back; queued ones answer none without
    // rendering. A page of a huge drawing would otherwise hold a closing tab or the quit.
    const std::lock_guard lock(m_state->runningMutex);
    // The lock guard ends with this body, before m_state is released, so the mutex it unlocks
    // still exists.
    m_state->alive.store(false);
    for (const std::shared_ptr<ThumbnailStop>& stop : m_state->running) {
        stop->stop();
    }
}

// Keeps the cache when the document is the same. Otherwise the document and the generation change
// under one lock, so no reader sees the new document with old thumbnails; clearLocked() is used
// because clear() would lock again.
void PageThumbnailStore::configure(const PdfDocument& document) {
    QMutexLocker lock(&m_state->mutex);
    if (m_state->document.refersTo(document)) {
        return;
    }
    m_state->document = document.weakRef();
    m_state->clearLocked();
}

void PageThumbnailStore::setContentSource(ContentSource source) { m_state->contentSource = std::move(source); }

void PageThumbnailStore::setRenderer(Renderer renderer) { m_state->renderer = std::move(renderer); }

void PageThumbnailStore::setDisplayRatio(double ratio) {
    // Invalid ratios turn the display copies off, and larger ones are held to 8. Thumbnails cached
    // earlier keep the copy they were made with.
    m_state->displayRatio = std::isfinite(ratio) && ratio > 0 ? std::min(ratio, 8.0) : 0;
}

void PageThumbnailStore::setRenderThreadsForTesting(int count) {
    m_state->pool.setMaxThreadCount(count);
}

double PageThumbnailStore::displayRatio() const { return m_state->displayRatio; }

void PageThumbnailStore::image(int pageIndex, const QSizeF& size, Completion completion) {
    const QString name = key(pageIndex, size);
    // The lookup releases the mutex before the completion runs, so the completion may call the
    // store again. It also comes before the document check: cached thumbnails are served after the
    // document is released.
    if (std::optional<QImage> cached = cachedImage(name)) {
        completion(*cached);
        return;
    }
    if (!document()) {
        completion(std::nullopt);
        return;
    }
    std::vector<Completion> waiters;
    if (auto found = m_state->inFlight.find(name); found != m_state->inFlight.end()) {
        // Only a render under the page's current generation may be joined; an older one would show
        // the page before its change.
        if (found->generation == m_state->generation(pageIndex)) {
            found->waiters.push_back(std::move(completion));
            return;
        }
        // A render of an older picture: its callers move to the new one, and its result is dropped.
        waiters = std::move(found->waiters);
        // Frees the key for start(). The old job later finds another id, or no entry, and returns
        // without calling anyone.
        m_state->inFlight.erase(found);
    }
    waiters.push_back(std::move(completion));
    State::start(m_state, name, pageIndex, size, std::move(waiters));
}

void PageThumbnailStore::invalidate(const QSet<int>& pages) {
    QMutexLocker lock(&m_state->mutex);
    if (pages.isEmpty()) {
        m_state->clearLocked();
        return;
    }
    for (int page : pages) {
        m_state->invalidateLocked(page);
    }
}

void PageThumbnailStore::invalidate(int pageIndex) {
    QMutexLocker lock(&m_state->mutex);
    m_state->invalidateLocked(pageIndex);
}

void PageThumbnailStore::clear() {
    QMutexLocker lock(&m_state->mutex);
    m_state->clearLocked();
}

// Sizes that round to the same whole points share an entry: 71.6 and 72.4 both give 72.
QString PageThumbnailStore::key(int pageIndex, const QSizeF& size) {
    return QStringLiteral("%1|%2x%3")
        .arg(pageIndex)
        .arg(qint64(wholePoints(size.width())))
        .arg(qint64(wholePoints(size.height())));
}

QSize PageThumbnailStore::renderSize(const QSizeF& size) {
    auto pixels = [](double points) {
        if (!std::isfinite(points) || points <= 0) {
            return 1;
        }
        // Bounded before the cast, since converting a double too large for int is undefined; the
        // longest side is 8192 pixels.
        return std::max(1, int(std::round(2 * std::min(points, kMaxPoints))));
    };
    return {pixels(size.width()), pixels(size.height())};
}

QSize PageThumbnailStore::shownSize(const QSizeF& size, double ratio) {
    auto pixels = [ratio](double points) {
        if (!std::isfinite(points) || points <= 0 || !std::isfinite(ratio) || ratio <= 0) {
            return 1;
        }
        return std::max(1, int(std::round(ratio * std::min(points, kMaxPoints))));
    };
    return {pixels(size.width()), pixels(size.height())};
}

QImage PageThumbnailStore::renderPage(const PdfDocument& document, int pageIndex, QSize pixels,
                                      const ThumbnailContent& content) {
    // Nothing ever sets this stop, so the render runs to its end.
    ThumbnailStop never;
    return renderPage(document, pageIndex, pixels, content, never);
}

QImage PageThumbnailStore::renderPage(const PdfDocument& document, int pageIndex, QSize pixels,
                                      const ThumbnailContent& content, ThumbnailStop& stop) {
    const std::optional<PdfPage> page = document.page(pageIndex);
    if (!page || pixels.isEmpty()) {
        return {};
    }
    const QSizeF shown = page->size();
    // The larger ratio lets the scaled page reach both edges: 612 × 792 at 144 × 186 pixels uses
    // 144/612, about 0.2353, which makes it 186.4 high, rather than 0.2348, which would leave it
    // short in width.
    const double scale = shown.width() > 0 && shown.height() > 0
                             ? std::max(pixels.width() / shown.width(), pixels.height() / shown.height())
                             : 1.0;
    QImage image = page->render(scale, QRect(QPoint(0, 0), pixels), content.skipped, stop.cookie);
    // Asked before the null test: a stopped render may be partial, and a null one would otherwise
    // go on as a blank white page.
    if (stop.stopped.load()) {
        return {};
    }
    if (image.isNull()) {
        // A page MuPDF cannot draw still shows its markups.
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) {
            return {};
        }
        image.fill(Qt::white);
    }
    if (!content.markups.isEmpty()) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Qt applies the left factor first: the page's own transform, then the scaling to pixels.
        painter.setTransform(page->transform() * QTransform::fromScale(scale, scale));
        for (const ostrel::Markup& markup : content.markups) {
            // False ends the render with a null image, so a half-drawn set of markups is never
            // cached.
            if (!MarkupDrawing::draw(markup, content.scale, painter, stop.stopped)) {
                return {};
            }
        }
    }
    return image;
}

std::optional<QImage> PageThumbnailStore::cachedImage(const QString& key) const {
    QMutexLocker lock(&m_state->mutex);
    // object() also marks the entry as recently used, so a mere lookup delays its eviction.
    if (const State::Cached* cached = m_state->cache.object(key)) {
        return cached->image;
    }
    return std::nullopt;
}

std::optional<QImage> PageThumbnailStore::cachedShownImage(const QString& key) const {
    QMutexLocker lock(&m_state->mutex);
    if (const State::Cached* cached = m_state->cache.object(key); cached && !cached->shown.isNull()) {
        return cached->shown;
    }
    return std::nullopt;
}

// The handle returned keeps the document alive for as long as the caller holds it.
std::optional<PdfDocument> PageThumbnailStore::document() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->document.lock();
}

bool PageThumbnailStore::isRendering(const QString& key) const {
    const auto found = m_state->inFlight.constFind(key);
    // A render made stale by an invalidation may still be in the map, hence the generation test.
    return found != m_state->inFlight.cend() && found->generation == m_state->generation(found->pageIndex);
}

quint64 PageThumbnailStore::generation(int pageIndex) const { return m_state->generation(pageIndex); }

quint64 PageThumbnailStore::documentGeneration() const {
    QMutexLocker lock(&m_state->mutex);
    return m_state->documentGeneration;
}

int PageThumbnailStore::rendersUnderWay() const { return m_state->underWay; }

} // namespace kestrin
