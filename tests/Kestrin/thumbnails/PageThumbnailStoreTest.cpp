/*
 * Tests a store that renders page thumbnails on worker threads, caches them by page and size, and
 * answers each request through a callback. A request goes through ask(), which records the answer
 * in a shared object, and arrived() then runs the event loop until the callback has come. Where
 * the order of renders matters, a Gate takes the place of the real renderer, holds each render
 * until the test allows it, and paints it in a colour that tells which render produced a picture.
 * With these, the tests cover sharing of renders, invalidation during a render, and what happens
 * to a render when its store is destroyed.
 */
#include "thumbnails/PageThumbnailStore.h"

#include "canvas/CanvasTestFiles.h"
#include "pdf/PdfDocument.h"
#include "session/SessionTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include <pthread.h>
#include <time.h>

namespace kestrin {
namespace {

using testing::openData;
using testing::pagesWithAnnotations;

// The height is the width times 792/612: 72 gives 93.18 and 48 gives 62.12. The two round to
// different keys, 72x93 and 48x62, so one page can be cached at both sizes.
const QSizeF kLetter72(72, 93.18);
const QSizeF kLetter48(48, 62.12);

// What one image() call was answered with, and when.
struct Answer {
    // A count and not a flag, so that a test can tell a caller answered twice from one answered
    // once.
    int calls = 0;
    bool atOnce = false;
    // Empty both before the first answer and after an answer without a picture, so check `calls`
    // first.
    std::optional<QImage> image;
};

// Asks and records; `atOnce` tells whether the answer came before image() returned.
std::shared_ptr<Answer> ask(PageThumbnailStore& store, int page, const QSizeF& size) {
    auto answer = std::make_shared<Answer>();
    // Shared, not on this frame: a late answer comes after ask() has returned.
    auto returned = std::make_shared<bool>(false);
    // The callback owns a share of both objects, so it can run after the test's own pointer is
    // gone. `returned` is still false only while image() is on the stack, which is how an answer
    // given inside the call is recognised.
    store.image(page, size, [answer, returned](const std::optional<QImage>& image) {
        ++answer->calls;
        answer->atOnce = !*returned;
        answer->image = image;
    });
    *returned = true;
    return answer;
}

// Waits by running the event loop, since an answer from a worker is delivered there. Gives up
// after 20 seconds and returns false.
bool arrived(const std::shared_ptr<Answer>& answer) { return QTest::qWaitFor([&] { return answer->calls > 0; }, 20000); }

// Renders that wait until the test lets each through, each painted in a colour of its own
// turn: render n (from 1) is filled with colour(n).
class Gate {
public:
    // A step of 47 degrees in hue keeps neighbouring renders apart: render 1 has hue 47, render 2
    // has hue 94. Full saturation and value, and no transparency, let a single pixel be compared
    // exactly.
    static QColor colour(int n) { return QColor::fromHsv((n * 47) % 360, 255, 255); }

    // The returned function holds this Gate by pointer, so the Gate has to live until the last
    // render through it has ended. It takes no notice of the stop object, so a render here runs to
    // its end even when the store wants it called off.
    PageThumbnailStore::Renderer renderer() {
        return [this](const PdfDocument&, int pageIndex, QSize pixels, const ThumbnailContent&, ThumbnailStop&) {
            // The number is taken before the wait. That lets started(n) see a render that is still
            // held, and it fixes the numbers by the order in which renders begin, not the order in
            // which they end.
            const int n = ++m_started;
            {
                std::unique_lock lock(m_mutex);
                // The condition looks at what has been allowed so far, so an allow(n) that comes
                // before render n begins is not lost.
                m_changed.wait(lock, [&] { return m_all || m_allowed.contains(n); });
            }
            if (pageIndex >= 5) {
                return QImage();
            }
            QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(colour(n));
            return image;
        };
    }
    void allow(int n) {
        std::lock_guard lock(m_mutex);
        m_allowed.insert(n);
        // Wakes every waiting render, because the one with number n may be any of them. The others
        // find their condition still false and wait again.
        m_changed.notify_all();
    }
    // Runs the main loop until the nth render has begun.
    bool started(int n) {
        return QTest::qWaitFor([&] { return m_started.load() >= n; }, 20000);
    }
    int startedCount() const { return m_started; }
    // Lets every held render through, so that no worker stays blocked when a test ends before it
    // allowed them all.
    ~Gate() {
        std::lock_guard lock(m_mutex);
        m_all = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Atomic because workers raise it without the mutex while the main thread reads it in
    // started() and startedCount().
    std::atomic<int> m_started{0};
    QSet<int> m_allowed;
    bool m_all = false;
};

// True when the picture came from render n. A missing picture gives false, so this also covers the
// check that there is one.
bool painted(const std::optional<QImage>& image, int n) {
    return image && image->pixel(0, 0) == Gate::colour(n).rgb();
}

TEST(PageThumbnailStoreTest, KeysNameThePageAndTheWholePointSizeAndRendersAreTwiceAsLarge) {
    struct Case {
        int page;
        QSizeF size;
        const char* key;
        QSize pixels;
    };
    // The key rounds the size itself, while the render rounds twice the size, so the two can part:
    // 72.4 and 72.6 have the keys 72 and 73, yet both render 145 pixels wide (144.8 and 145.2). A
    // half rounds up, as 72.5 to 73. Sizes that round to nothing, are negative or are not a number
    // give 0 in the key but still render at least 1 pixel.
    const Case cases[] = {
        {3, {72, 93.18}, "3|72x93", {144, 186}},   {0, {72.5, 93.5}, "0|73x94", {145, 187}},
        {0, {72.4, 10}, "0|72x10", {145, 20}},      {0, {72.6, 10}, "0|73x10", {145, 20}},
        {12, {0.3, 0.3}, "12|0x0", {1, 1}},         {1, {200, 258.8}, "1|200x259", {400, 518}},
        {2, {qQNaN(), -5}, "2|0x0", {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageThumbnailStore::key(c.page, c.size), QString::fromLatin1(c.key)) << c.key;
        EXPECT_EQ(PageThumbnailStore::renderSize(c.size), c.pixels) << c.key;
    }
}

TEST(PageThumbnailStoreTest, RendersOffTheMainThreadThenAnswersFromTheCacheAtOnce) {
    const PdfDocument document = openData(pagesWithAnnotations(5));
    PageThumbnailStore store;
    store.configure(document);

    auto first = ask(store, 3, kLetter72);
    // The answer to a render comes through the event loop, so it cannot arrive before image() has
    // returned.
    EXPECT_FALSE(first->atOnce);
    ASSERT_TRUE(arrived(first));
    ASSERT_TRUE(first->image);
    EXPECT_EQ(first->image->size(), QSize(144, 186));
    EXPECT_EQ(first->image->pixelColor(70, 90), QColor(Qt::white));
    EXPECT_TRUE(store.cachedImage(QStringLiteral("3|72x93")));

    auto again = ask(store, 3, kLetter72);
    // A cached picture is handed over inside the call itself, with no turn of the event loop.
    EXPECT_TRUE(again->atOnce);
    EXPECT_EQ(again->calls, 1);
    EXPECT_EQ(again->image, first->image);

    // Another size is another key and another render.
    auto smaller = ask(store, 3, kLetter48);
    EXPECT_FALSE(smaller->atOnce);
    ASSERT_TRUE(arrived(smaller));
    EXPECT_EQ(smaller->image->size(), QSize(96, 124));
}

// Told the display's ratio, a render also brings the thumbnail at the requested size in device
// pixels, scaled on the worker; the render handed out stays twice the requested size.
TEST(PageThumbnailStoreTest, RendersBringACopyAtTheDisplaysSize) {
    struct Case {
        double ratio;
        QSizeF size;
        QSize shown; // empty: no copy
    };
    // The copy has the requested size times the ratio, rounded, and at least 1 pixel: 72 x 93.18
    // at 1.5 is 108 x 139.77, so 108 x 140. A ratio of zero, below zero or not a number means no
    // copy is made.
    const Case cases[] = {
        {0, kLetter72, {}},           {1, kLetter72, {72, 93}},   {1.5, kLetter72, {108, 140}},
        {2, kLetter72, {144, 186}},   {1, {0.3, 0.3}, {1, 1}},    {1, {200, 258.8}, {200, 259}},
        {-1, kLetter72, {}},          {qQNaN(), kLetter72, {}},
    };
    const PdfDocument document = openData(pagesWithAnnotations(2));
    for (const Case& c : cases) {
        // A new store for each ratio, as a picture cached under the same key would be answered
        // without a render.
        PageThumbnailStore store;
        store.configure(document);
        store.setDisplayRatio(c.ratio);
        auto answer = ask(store, 1, c.size);
        ASSERT_TRUE(arrived(answer)) << c.ratio;
        ASSERT_TRUE(answer->image) << c.ratio;
        EXPECT_EQ(answer->image->size(), PageThumbnailStore::renderSize(c.size)) << c.ratio;
        const std::optional<QImage> shown = store.cachedShownImage(PageThumbnailStore::key(1, c.size));
        if (c.shown.isEmpty()) {
            EXPECT_FALSE(shown) << c.ratio;
            continue;
        }
        ASSERT_TRUE(shown) << c.ratio;
        EXPECT_EQ(PageThumbnailStore::shownSize(c.size, c.ratio), c.shown) << c.ratio;
        EXPECT_EQ(shown->size(), c.shown) << c.ratio;
        // The same picture: the blank page's white, scaled.
        EXPECT_EQ(shown->pixelColor(c.shown.width() / 2, c.shown.height() / 2), QColor(Qt::white)) << c.ratio;
        // At ratio 2 the copy would have the size of the render, 144 x 186. An equal cache key
        // shows that both are the same image data and not two images with equal pixels.
        if (c.shown == answer->image->size()) {
            EXPECT_EQ(shown->cacheKey(), answer->image->cacheKey()) << "no second copy at " << c.ratio;
        }
    }
    // Invalidation drops the copy with its render.
    PageThumbnailStore store;
    store.configure(document);
    store.setDisplayRatio(1);
    ASSERT_TRUE(arrived(ask(store, 0, kLetter72)));
    ASSERT_TRUE(store.cachedShownImage(PageThumbnailStore::key(0, kLetter72)));
    store.invalidate(0);
    EXPECT_FALSE(store.cachedShownImage(PageThumbnailStore::key(0, kLetter72)));
}

TEST(PageThumbnailStoreTest, APageTheDocumentLacksAnswersNoneOnTheMainLoopAndCachesNothing) {
    const PdfDocument document = openData(pagesWithAnnotations(5));
    PageThumbnailStore store;
    store.configure(document);
    auto answer = ask(store, 10, kLetter72);
    // The answer is none, but it still comes through the event loop and not inside the call,
    // unlike the answer of a store without a document.
    EXPECT_EQ(answer->calls, 0);
    ASSERT_TRUE(arrived(answer));
    EXPECT_FALSE(answer->image);
    EXPECT_FALSE(store.cachedImage(QStringLiteral("10|72x93")));
    EXPECT_FALSE(store.isRendering(QStringLiteral("10|72x93")));
    // One more turn of the event loop would bring out a second answer if there were one.
    QCoreApplication::processEvents();
    EXPECT_EQ(answer->calls, 1);
}

TEST(PageThumbnailStoreTest, WithoutADocumentEveryRequestAnswersNoneAtOnce) {
    PageThumbnailStore store;
    auto never = ask(store, 0, kLetter72);
    EXPECT_TRUE(never->atOnce);
    EXPECT_FALSE(never->image);
    {
        const PdfDocument document = openData(pagesWithAnnotations(1));
        store.configure(document);
    }
    auto released = ask(store, 0, kLetter72);
    EXPECT_TRUE(released->atOnce);
    EXPECT_EQ(released->calls, 1);
    EXPECT_FALSE(released->image);
}

TEST(PageThumbnailStoreTest, InvalidationDropsExactlyTheNamedPagesAtEverySize) {
    const PdfDocument document = openData(pagesWithAnnotations(8));
    struct Case {
        const char* name;
        std::function<void(PageThumbnailStore&)> invalidate;
        QSet<int> dropped;
    };
    // An empty set of pages means every page, not none. Configuring with the document already in
    // use keeps the cache, while another document drops everything, even with the same number of
    // pages.
    const Case cases[] = {
        {"page 2", [](PageThumbnailStore& s) { s.invalidate(2); }, {2}},
        {"pages 4 and 7", [](PageThumbnailStore& s) { s.invalidate(QSet<int>{4, 7}); }, {4, 7}},
        {"no pages", [](PageThumbnailStore& s) { s.invalidate(QSet<int>{}); }, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"clear", [](PageThumbnailStore& s) { s.clear(); }, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"same document", [&](PageThumbnailStore& s) { s.configure(document); }, {}},
        {"another document",
         [](PageThumbnailStore& s) { s.configure(openData(pagesWithAnnotations(8))); },
         {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        PageThumbnailStore store;
        store.configure(document);
        // All 16 pictures, eight pages at two sizes, must be in the cache before the invalidation.
        // One still being rendered would look like one that was dropped.
        std::vector<std::shared_ptr<Answer>> answers;
        for (int page = 0; page < 8; ++page) {
            answers.push_back(ask(store, page, kLetter72));
            answers.push_back(ask(store, page, kLetter48));
        }
        for (const auto& answer : answers) {
            ASSERT_TRUE(arrived(answer)) << c.name;
        }
        c.invalidate(store);
        for (int page = 0; page < 8; ++page) {
            const bool kept = !c.dropped.contains(page);
            EXPECT_EQ(bool(store.cachedImage(PageThumbnailStore::key(page, kLetter72))), kept) << c.name << page;
            EXPECT_EQ(bool(store.cachedImage(PageThumbnailStore::key(page, kLetter48))), kept) << c.name << page;
        }
    }
}

TEST(PageThumbnailStoreTest, CallersOfAKeyInFlightShareItsOneRender) {
    const PdfDocument document = openData(pagesWithAnnotations(5));
    PageThumbnailStore store;
    store.configure(document);
    Gate gate;
    store.setRenderer(gate.renderer());

    auto first = ask(store, 1, kLetter72);
    auto second = ask(store, 1, kLetter72);
    EXPECT_TRUE(store.isRendering(QStringLiteral("1|72x93")));
    // Both requests came before the render was let through, so the second found the key in flight
    // and joined it.
    EXPECT_EQ(store.rendersUnderWay(), 1);
    gate.allow(1);
    ASSERT_TRUE(arrived(first));
    ASSERT_TRUE(arrived(second));
    EXPECT_EQ(gate.startedCount(), 1);
    EXPECT_TRUE(painted(first->image, 1));
    EXPECT_TRUE(painted(second->image, 1));
    EXPECT_EQ(first->calls + second->calls, 2);
    EXPECT_FALSE(store.isRendering(QStringLiteral("1|72x93")));
}

// A render that was under way when its page changed must leave no old picture behind and no
// caller without one.
TEST(PageThumbnailStoreTest, ARenderOverTakenByAnEditIsNeitherCachedNorHandedOut) {
    const PdfDocument document = openData(pagesWithAnnotations(5));
    struct Case {
        const char* name;
        std::function<void(PageThumbnailStore&)> edit;
        bool askAgain; // the grid reloads the item after the edit
    };
    // Both ways to clear everything are covered, clear() and the empty set. Without a second
    // request the store itself has to start the new render, since the first caller is still
    // waiting.
    const Case cases[] = {
        {"page invalidated", [](PageThumbnailStore& s) { s.invalidate(2); }, false},
        {"page invalidated, asked again", [](PageThumbnailStore& s) { s.invalidate(2); }, true},
        {"full clear", [](PageThumbnailStore& s) { s.clear(); }, false},
        {"full clear, asked again", [](PageThumbnailStore& s) { s.invalidate(QSet<int>{}); }, true},
    };
    for (const Case& c : cases) {
        PageThumbnailStore store;
        store.configure(document);
        // The first render is held by the gate and occupies one thread. When the page is asked for
        // again, the second must begin beside it, which needs another thread.
        store.setRenderThreadsForTesting(2);
        Gate gate;
        store.setRenderer(gate.renderer());
        const QString key = PageThumbnailStore::key(2, kLetter72);

        auto before = ask(store, 2, kLetter72);
        ASSERT_TRUE(gate.started(1)) << c.name;
        c.edit(store);
        // The old render is still running, but it no longer counts for its key. That is why the
        // next request starts a new one and does not join the old.
        EXPECT_FALSE(store.isRendering(key)) << c.name;
        std::shared_ptr<Answer> after;
        if (c.askAgain) {
            after = ask(store, 2, kLetter72);
            EXPECT_TRUE(store.isRendering(key)) << c.name;
            ASSERT_TRUE(gate.started(2)) << c.name;
        }
        gate.allow(1); // the old render ends first
        ASSERT_TRUE(gate.started(2)) << c.name;
        gate.allow(2);
        ASSERT_TRUE(arrived(before)) << c.name;
        // The first caller gets render 2 although it asked before the edit: render 1 shows the
        // page as it was and is thrown away.
        EXPECT_TRUE(painted(before->image, 2)) << c.name;
        if (after) {
            ASSERT_TRUE(arrived(after)) << c.name;
            EXPECT_TRUE(painted(after->image, 2)) << c.name;
        }
        EXPECT_TRUE(painted(store.cachedImage(key), 2)) << c.name;
        // Nothing more arrives: each request was answered once, by the second render.
        QCoreApplication::processEvents();
        EXPECT_EQ(before->calls, 1) << c.name;
        EXPECT_TRUE(!after || after->calls == 1) << c.name;
        // Two renders serve both callers. The overtaken request does not cause a third when the
        // page was asked for again.
        EXPECT_EQ(gate.startedCount(), 2) << c.name;
    }
}

TEST(PageThumbnailStoreTest, AnOldRenderEndingLastNeverReplacesANewerPicture) {
    const PdfDocument document = openData(pagesWithAnnotations(5));
    PageThumbnailStore store;
    store.configure(document);
    store.setRenderThreadsForTesting(2);
    Gate gate;
    store.setRenderer(gate.renderer());
    const QString key = PageThumbnailStore::key(0, kLetter72);

    auto old = ask(store, 0, kLetter72);
    ASSERT_TRUE(gate.started(1));
    // Detaches render 1 from its key. The next request then starts render 2, and the first caller
    // waits for that one too.
    store.clear();
    auto fresh = ask(store, 0, kLetter72);
    ASSERT_TRUE(gate.started(2));
    // The fresh render ends first, the old one after it.
    gate.allow(2);
    ASSERT_TRUE(arrived(fresh));
    EXPECT_TRUE(painted(fresh->image, 2));
    EXPECT_TRUE(painted(old->image, 2)); // its caller moved to the fresh render
    EXPECT_EQ(old->calls, 1);
    gate.allow(1);
    // An overtaken render is still counted until it ends. Waiting for zero makes sure render 1 had
    // its chance to overwrite the cache before the cache is checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.rendersUnderWay() == 0; }, 20000));
    EXPECT_TRUE(painted(store.cachedImage(key), 2));
    EXPECT_EQ(old->calls, 1);
    EXPECT_EQ(gate.startedCount(), 2);
}

// The time a thread has run, by its CPU clock.
std::chrono::microseconds threadTime(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    // The nanoseconds are cut to whole microseconds: 1 s and 2,500,900 ns give 1,002,500.
    return std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_nsec / 1000);
}

// A thumbnail whose page takes long to draw, by MuPDF (a path of a million points in the page)
// or by us (a markup of as many on it), is called off when its store goes: a closing tab and the
// quit do not wait for it. What is bounded is the time the render's thread runs after the store
// went, not the wall-clock time, which on a loaded machine also counts waiting for a processor.
TEST(PageThumbnailStoreTest, ALongRenderIsCalledOffWhenItsStoreGoes) {
    using namespace std::chrono;
    ostrel::Markup polygon = testing::markupOn(ostrel::MarkupKind::polygon, 0, 1);
    QList<ostrel::Vec2> points;
    // The two angles advance at different speeds, so the line keeps crossing itself and does not
    // retrace one circle. It stays between 106 and 506 across and between 196 and 596 down.
    for (int i = 0; i < 1000000; ++i) {
        points.append({306 + 200 * std::cos(i * 0.001), 396 + 200 * std::sin(i * 0.0013)});
    }
    polygon.geometry = ostrel::MarkupGeometry::Path{points, true};
    polygon.style.fill.reset();
    struct Case {
        const char* name;
        QByteArray content;
        QList<ostrel::Markup> markups;
    };
    const Case cases[] = {
        {"page content", canvastest::starPolygon(1000000), {}},
        {"markup", "0 0 1 rg 10 10 100 100 re f", {polygon}},
    };
    for (const Case& c : cases) {
        canvastest::PageSpec page;
        page.content = c.content;
        const PdfDocument document = openData(canvastest::pagesPdf({page}));
        // Everything the renderer captures is declared outside the store's block, because the
        // render may still be running when the store has gone. The promise can be set only once,
        // so each case allows a single render.
        std::promise<clockid_t> clock;
        std::future<clockid_t> renderClock = clock.get_future();
        std::atomic<long long> ranAtEnd{-1};
        std::shared_ptr<Answer> answer;
        microseconds ranBefore{};
        {
            PageThumbnailStore store;
            store.configure(document);
            store.setContentSource([&](int) { return ThumbnailContent{{}, c.markups, std::nullopt}; });
            store.setRenderer([&](const PdfDocument& d, int index, QSize pixels, const ThumbnailContent& content,
                                  ThumbnailStop& stop) {
                clockid_t own{};
                // The clock of this worker's own CPU time. Its id can be passed to the main
                // thread, which then reads how long the worker has run.
                pthread_getcpuclockid(pthread_self(), &own);
                clock.set_value(own);
                QImage image = PageThumbnailStore::renderPage(d, index, pixels, content, stop);
                // Stored before the renderer returns, so it is there by the time the resulting
                // answer is delivered.
                ranAtEnd = threadTime(own).count();
                return image;
            });
            answer = ask(store, 0, QSizeF(612, 792));
            const clockid_t rendering = renderClock.get();
            // Well into the drawing, which alone takes seconds.
            while (threadTime(rendering) < milliseconds(50)) {
                std::this_thread::yield();
            }
            // Read while the store still exists, since a thread's clock can be read only as long
            // as the thread lives. The store is destroyed right after this.
            ranBefore = threadTime(rendering);
        }
        ASSERT_TRUE(arrived(answer)) << c.name;
        // A render that was called off answers none, but it does answer: the caller is not left
        // waiting.
        EXPECT_FALSE(answer->image) << c.name;
        EXPECT_LT(microseconds(ranAtEnd.load()) - ranBefore, milliseconds(300)) << c.name;
        std::printf("%s: called off after %lld ms of the render's time\n", c.name,
                    (long long)duration_cast<milliseconds>(microseconds(ranAtEnd.load()) - ranBefore).count());
    }
}

TEST(PageThumbnailStoreTest, ARenderUnderWayStillAnswersOnceItsStoreIsGone) {
    const PdfDocument document = openData(pagesWithAnnotations(5));
    // Declared before the store so that it outlives it: the held render uses the gate after the
    // store has been destroyed.
    Gate gate;
    std::shared_ptr<Answer> answer;
    {
        PageThumbnailStore store;
        store.configure(document);
        store.setRenderer(gate.renderer());
        answer = ask(store, 4, kLetter72);
        // The store is destroyed at the end of this block while render 1 is held, and the gate
        // opens only afterwards. A destructor that waited for the render would hang here.
        ASSERT_TRUE(gate.started(1));
    }
    gate.allow(1);
    ASSERT_TRUE(arrived(answer));
    // The gate's renderer ignores the request to stop and returns a finished picture, and that
    // picture still reaches the caller.
    EXPECT_TRUE(painted(answer->image, 1));
}

} // namespace
} // namespace kestrin
