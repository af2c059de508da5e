#pragma once

#include "markup/Markup.h"
#include "measure/PageScale.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfPage.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace kestrin {

// What a thumbnail draws besides the page itself, copied on the main thread when its render is
// queued: the annotations the renderer leaves out (the managed ones and the scale store) and the
// page's markups, drawn on top.
struct ThumbnailContent {
    QSet<int> skipped;
    QList<ostrel::Markup> markups;
    std::optional<ostrel::PageScale> scale;
};

// What calls off a render in flight: MuPDF's drawing of the page looks at the cookie, the
// markups' drawing at the flag. The store stops every render under way when it goes.
struct ThumbnailStop {
    PdfRenderCookie cookie;
    std::atomic<bool> stopped{false};

    void stop() {
        stopped.store(true);
        cookie.abort();
    }
};

// The page thumbnails of one document: a bounded memory cache of rendered images (120 entries,
// 64 MiB at four bytes a pixel) and the renders in flight. One per document session, which tells
// it which pages went stale after each edit.
//
// Holds its document weakly: the session owns it; a render holds its own handle until it ends.
// Renders run on the store's own thread pool at twice the requested size; workers hand back only
// images, and everything else (the cache included) is touched on the main thread under the
// store's mutex.
//
// Every invalidation advances a generation (of the page, or of the whole document); a render
// carries the generation it was asked under, and a result of an older one is neither cached nor
// handed out: its callers get a fresh render instead. Callers that ask for a key already in
// flight wait for that render and all get its result.
//
// Main thread only. Each image() call completes exactly once: at once for a cached image or
// without a document, otherwise later on the main thread (also when the store went meanwhile).
class PageThumbnailStore {
public:
    using Completion = std::function<void(const std::optional<QImage>&)>;
    // Called on the main thread when a render is queued.
    using ContentSource = std::function<ThumbnailContent(int pageIndex)>;
    // Called on a worker thread: the page at the pixel size, or a null image when the document
    // has no such page or the render was stopped.
    using Renderer = std::function<QImage(const PdfDocument&, int pageIndex, QSize pixels,
                                          const ThumbnailContent&, ThumbnailStop&)>;

    PageThumbnailStore();
    ~PageThumbnailStore();
    PageThumbnailStore(const PageThumbnailStore&) = delete;
    PageThumbnailStore& operator=(const PageThumbnailStore&) = delete;

    // Nothing when it is the store's document already; otherwise takes it (weakly) and drops
    // every cached thumbnail and render in flight.
    void configure(const PdfDocument& document);
    void setContentSource(ContentSource source);

    // The page's thumbnail at `size` points (rendered at twice that), from the cache or rendered.
    void image(int pageIndex, const QSizeF& size, Completion completion);

    // Drops every cached thumbnail of the listed pages, at every size. An empty set drops
    // everything, as clear() does.
    void invalidate(const QSet<int>& pages);
    void invalidate(int pageIndex);
    // Drops every cached thumbnail and every render in flight (their callers get fresh renders).
    void clear();

    // "3|72x93": the page index and the size in whole points, halves rounded away from zero.
    static QString key(int pageIndex, const QSizeF& size);
    // Twice the size, rounded, at least 1 x 1.
    static QSize renderSize(const QSizeF& size);
    // The page's crop box as shown at `pixels`, with the content's markups drawn on top.
    static QImage renderPage(const PdfDocument& document, int pageIndex, QSize pixels,
                             const ThumbnailContent& content, ThumbnailStop& stop);
    static QImage renderPage(const PdfDocument& document, int pageIndex, QSize pixels, const ThumbnailContent& content);

    std::optional<QImage> cachedImage(const QString& key) const;
    // The cached thumbnail as the display shows it: the requested size at the display ratio
    // the store was given, scaled on the worker (the render itself when that is its size), its
    // device pixel ratio set. Absent when not cached or made without a display ratio.
    std::optional<QImage> cachedShownImage(const QString& key) const;

    // The display's device pixel ratio: renders from now on also make the thumbnail at the
    // requested size in device pixels, so that painting it is a plain copy. 0 (the default)
    // makes none.
    void setDisplayRatio(double ratio);
    double displayRatio() const;
    // The requested size in device pixels at the ratio, rounded, at least 1 x 1.
    static QSize shownSize(const QSizeF& size, double ratio);
    // Absent before configure() and once the document is released.
    std::optional<PdfDocument> document() const;
    // Changes whenever the page's thumbnails, or all of the document's, are invalidated.
    quint64 generation(int pageIndex) const;
    // Changes with every full invalidation and every configure() with another document.
    quint64 documentGeneration() const;
    // Whether a render of the key, asked since the page was last invalidated, is under way.
    bool isRendering(const QString& key) const;
    // Renders queued or running whose result has not reached the main thread yet.
    int rendersUnderWay() const;

    // Replaces renderPage() (tests hold renders open with it).
    void setRenderer(Renderer renderer);
    // Tests that hold one render open while another runs need two threads on any machine.
    void setRenderThreadsForTesting(int count);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace kestrin
