/*
 * Checks that a session's by-page answers (its markup lists, topmost hit, hover, thumbnail
 * contents and marquee selection) agree with a plain walk over the full markup lists. A Fixture
 * builds a session from a fixed random seed or takes one over, and its expect functions compare
 * both sides at a given moment. The tests drive it through a table of edits with undo and redo,
 * through a pointer drag, and through a save and reopen. Because the expected side is computed
 * anew from the session on each call, a check can be made at any stage, even in the middle of a
 * gesture.
 */
#include <gtest/gtest.h>

#include "markup/MarkupHitTesting.h"
#include "markup/MarkupTransform.h"
#include "thumbnails/PageThumbnailStore.h"
#include "session/DocumentSession.h"
#include "session/PointerTolerance.h"
#include "session/SessionTestSupport.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <random>
#include <span>

using namespace kestrin;
using namespace kestrin::testing;
using ostrel::EditorTool;
using ostrel::Markup;
using ostrel::MarkupCommand;
using ostrel::MarkupKind;
using ostrel::Rect2;
using ostrel::ToolContext;
using ostrel::Vec2;

namespace {

// kAskedPages depends on this: its 3 is the first page that does not exist, so the two must change
// together.
constexpr int kPages = 3;
// The pages asked about: the document's, one past them and one far off (markups moved off the
// document stay in the list and are shown there).
constexpr int kAskedPages[] = {0, 1, 2, 3, 7};

// The span views the list's own storage and copies nothing, so the list must stay alive and
// unchanged while the span is in use.
std::span<const Markup> spanOf(const QList<Markup>& markups) {
    return {markups.constData(), std::size_t(markups.size())};
}

std::optional<QUuid> idOf(const std::optional<Markup>& m) {
    return m ? std::optional(m->id) : std::nullopt;
}

// Keeps the order of the list, so comparing the result with another list also compares stacking
// order, not just which markups are on the page.
QList<Markup> onPage(const QList<Markup>& markups, int page) {
    QList<Markup> out;
    for (const Markup& m : markups) {
        if (m.pageIndex == page) {
            out.append(m);
        }
    }
    return out;
}

ToolContext selectTool() {
    ToolContext c;
    c.tool = EditorTool::select;
    return c;
}

// Three letter pages with markups of every kind spread over them, turned, thick and thin, some
// overlapping, taken in as one step; thumbnails rendered by a stand-in that keeps what each
// render was given to draw.
struct Fixture {
    // Built even when the constructor is handed a session, which then replaces this one.
    std::unique_ptr<DocumentSession> session = sessionOf(pagesWithAnnotations(kPages));
    // The fixed seed makes each Fixture without an opened session start from the same markups, so
    // a failure can be repeated.
    std::mt19937 rng{2027};
    int serial = 0;

    // Guards drawn, which the renderer writes and thumbnailMarkups() reads, so a render may run on
    // a thread other than the test's.
    QMutex mutex;
    QHash<int, QList<Markup>> drawn; // by page, the last render's markups

    // The markups made here, or those `opened` took in from its file.
    explicit Fixture(std::unique_ptr<DocumentSession> opened = nullptr) {
        if (opened) {
            session = std::move(opened);
        } else {
            std::vector<MarkupCommand> adds;
            // 48 is three rounds of the 16 kinds that randomMarkup() cycles through.
            for (int i = 0; i < 48; ++i) {
                adds.push_back(MarkupCommand::addMarkup(randomMarkup()));
            }
            session->perform(MarkupCommand::group(std::move(adds)), QStringLiteral("Setup"));
        }
        // The renderer captures this, so the Fixture has to stay at its address; the QMutex member
        // already rules out copying and moving it.
        session->pageThumbnailStore().setRenderer(
            [this](const PdfDocument&, int pageIndex, QSize pixels, const ThumbnailContent& content, ThumbnailStop&) {
                QMutexLocker lock(&mutex);
                drawn.insert(pageIndex, content.markups);
                QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                return image;
            });
    }

    // Gives 0 to n - 1. n must be above zero, so any() needs a state with at least one markup.
    int pick(int n) { return int(rng() % unsigned(n)); }

    Markup randomMarkup() {
        const double angles[] = {0, 0, 30, -45, 90};
        const double widths[] = {0, 1, 6};
        // The kind goes by turn rather than by chance: serials 0 to 15 give kinds 0 to 15, and 16
        // starts again at 0. markupOn() gets the serial after its increment, so the first markup
        // is made with 1.
        const auto kind = MarkupKind(serial % 16);
        ++serial;
        Markup m = markupOn(kind, pick(kPages), serial);
        m.rotationDegrees = angles[pick(5)];
        m.style.lineWidth = widths[pick(3)];
        // Shifts by -100 to 299 across and -100 to 399 down, which makes markups overlap in varied
        // ways.
        return ostrel::MarkupTransform::translated(m, {double(pick(400)) - 100, double(pick(500)) - 100}, std::nullopt);
    }
    // A markup of the state, picked at random.
    const Markup& any() { return session->state().markups[pick(int(session->state().markups.size()))]; }

    // What a thumbnail of the page is given to draw, rendered afresh.
    QList<Markup> thumbnailMarkups(int page) {
        PageThumbnailStore& store = session->pageThumbnailStore();
        // An image kept from an earlier call could otherwise answer without a render, leaving
        // drawn with the markups from before the edit.
        store.clear();
        bool answered = false;
        store.image(page, QSizeF(30, 40), [&answered](const std::optional<QImage>&) { answered = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
        QMutexLocker lock(&mutex);
        return drawn.value(page);
    }

    // Everything the per-page view answers, against a walk over displayMarkups().
    void expectInLine(const std::string& when) {
        SCOPED_TRACE(when);
        const QList<Markup> shown = session->displayMarkups();
        for (int page : kAskedPages) {
            SCOPED_TRACE(page);
            EXPECT_EQ(session->pageMarkups(page), onPage(shown, page));
            if (page < kPages) {
                // Thumbnails are asked for only on pages the document has; the pages past its end
                // are checked through the list and the hit tests alone.
                EXPECT_EQ(thumbnailMarkups(page), onPage(shown, page)) << "the thumbnail's markups";
            }
            int k = 0;
            // The grid has 27 columns and 35 rows, so 945 points a page, each tried with a tight
            // and a loose tolerance. With every seventh point hovered too, that makes 135 hovers a
            // page when no interaction is under way.
            for (double y = 3; y < 792; y += 23) {
                for (double x = 5; x < 612; x += 23) {
                    for (double tolerance : {0.5, 4.0}) {
                        const auto scanned = ostrel::MarkupHitTesting::topmost(spanOf(shown), page, {x, y}, tolerance);
                        // A failed ASSERT leaves only this function, skipping the remaining points
                        // and pages; the calling test carries on with its next step.
                        ASSERT_EQ(idOf(session->topmostShown(page, {x, y}, tolerance)), idOf(scanned))
                            << "at " << x << ", " << y << " within " << tolerance;
                    }
                    // Every seventh point also through the pointer's own path: the hover.
                    if (++k % 7 == 0 && session->interaction().isNone()) {
                        // Moves the real pointer state, so the session's hover changes as a side
                        // effect. During a drag the interaction is not none and this part is
                        // skipped, as a move would then act on the gesture.
                        session->pointerMoved(page, {x, y}, selectTool());
                        ASSERT_EQ(session->hoveredMarkupID(),
                                  idOf(ostrel::MarkupHitTesting::topmost(spanOf(shown), page, {x, y},
                                                                         PointerTolerance::pick(1))))
                            << "hover at " << x << ", " << y;
                    }
                }
            }
        }
    }

    // A marquee drawn with the select tool from an empty spot catches what the scan finds.
    void expectMarquee(int page, const Rect2& rect) {
        const Vec2 from{rect.x, rect.y};
        const Vec2 to{rect.maxX(), rect.maxY()};
        if (ostrel::MarkupHitTesting::topmost(spanOf(session->displayMarkups()), page, from, PointerTolerance::pick(1))) {
            return; // the press would grab a markup, not start a marquee
        }
        QSet<QUuid> expected;
        // Worked out before the gesture and from the state's markups, so nothing the press or drag
        // does can affect the expected set.
        for (const Markup& m : ostrel::MarkupHitTesting::intersecting(spanOf(session->state().markups), page, rect)) {
            expected.insert(m.id);
        }
        session->pointerDown(page, from, 1, selectTool());
        session->pointerDragged(page, to, selectTool());
        session->pointerUp(page, to, selectTool());
        EXPECT_EQ(session->selection(), expected) << "marquee " << rect.x << ", " << rect.y;
    }
};

// The name labels failures in the trace. apply gets a Fixture of its own and has to leave a step
// behind, since the test then undoes and redoes once.
struct Edit {
    const char* name;
    std::function<void(Fixture&)> apply;
};

TEST(SessionPageView, HitsAndThumbnailsFollowEveryEditUndoAndRedo) {
    const std::vector<Edit> edits = {
        {"add on top", [](Fixture& f) { f.session->perform(MarkupCommand::addMarkup(f.randomMarkup())); }},
        {"add beneath the others",
         [](Fixture& f) { f.session->perform(MarkupCommand::addMarkup(f.randomMarkup(), 0)); }},
        {"add off the document",
         [](Fixture& f) {
             Markup m = f.randomMarkup();
             m.pageIndex = 7;
             f.session->perform(MarkupCommand::addMarkup(m));
         }},
        {"remove",
         [](Fixture& f) {
             // Copied, because any() returns a reference into the state's list, which perform()
             // changes.
             const Markup m = f.any();
             f.session->perform(MarkupCommand::removeMarkup(m.id, m, f.session->state().markups.indexOf(m)));
         }},
        {"move on its page",
         [](Fixture& f) {
             const Markup m = f.any();
             f.session->perform(MarkupCommand::replaceMarkup(
                 m, ostrel::MarkupTransform::translated(m, {37, -21}, std::nullopt)));
         }},
        {"move to another page",
         [](Fixture& f) {
             const Markup m = f.any();
             Markup moved = m;
             // Wraps round, so a markup on the last page, 2, goes to page 0 and the target is
             // always another existing page.
             moved.pageIndex = (m.pageIndex + 1) % kPages;
             f.session->perform(MarkupCommand::replaceMarkup(m, moved));
         }},
        {"move off the document",
         [](Fixture& f) {
             const Markup m = f.any();
             Markup moved = m;
             moved.pageIndex = 7;
             f.session->perform(MarkupCommand::replaceMarkup(m, moved));
         }},
        {"group: an add beneath and a move to another page",
         [](Fixture& f) {
             const Markup m = f.any();
             Markup moved = m;
             moved.pageIndex = (m.pageIndex + 2) % kPages;
             f.session->perform(MarkupCommand::group(
                 {MarkupCommand::addMarkup(f.randomMarkup(), 3), MarkupCommand::replaceMarkup(m, moved)}));
         }},
        {"a scale remeasures its page", [](Fixture& f) { f.session->perform(MarkupCommand::setScale(1, quarterInch())); }},
        {"delete the selection",
         [](Fixture& f) {
             // The three picks may coincide, so the selection holds one to three markups.
             f.session->setSelection({f.any().id, f.any().id, f.any().id});
             f.session->deleteSelection();
         }},
        {"bring to front",
         [](Fixture& f) {
             f.session->setSelection({f.any().id, f.any().id});
             f.session->reorder(true);
         }},
        {"send to back",
         [](Fixture& f) {
             f.session->setSelection({f.any().id});
             f.session->reorder(false);
         }},
        {"a live edit and its step",
         [](Fixture& f) {
             const Markup m = f.any();
             Markup wider = m;
             wider.style.lineWidth = 14;
             Markup moved = f.any();
             moved.pageIndex = (moved.pageIndex + 1) % kPages;
             // The values from before the live edit, in the order of the new ones. moved already
             // has its new page, so its old value is fetched from the session by id, and this must
             // happen before applyTransient().
             const QList<Markup> before{m, f.session->markup(moved.id).value()};
             f.session->applyTransient({wider, moved});
             // Checks the view while the edit is live but not yet committed as a step.
             f.expectInLine("live");
             f.session->commitDiff(before, QStringLiteral("Line Width"));
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // A fresh Fixture per edit keeps the entries independent, so one can be added, removed or
        // reordered without changing what the others start from.
        Fixture f;
        f.expectInLine("before");
        edit.apply(f);
        f.expectInLine("after the edit");
        ASSERT_TRUE(f.session->canUndo());
        f.session->undo();
        f.expectInLine("after its undo");
        f.session->redo();
        f.expectInLine("after its redo");
        f.expectMarquee(0, {40, 60, 300, 250});
        f.expectMarquee(1, {5, 5, 600, 780});
    }
}

TEST(SessionPageView, ADragShowsItsPreviewsOnTheirPageAndTheCommitKeepsThem) {
    Fixture f;
    // A press on a markup's own shape starts a move of it.
    const QList<Markup> shown = f.session->displayMarkups();
    std::optional<std::pair<int, Vec2>> grab;
    // Scans a 7 point grid with the pointer's own pick tolerance, so the press hits the same
    // markup as the scan. Locked markups are passed over, and the !grab in each condition ends all
    // three loops at the first find.
    for (int page = 0; page < kPages && !grab; ++page) {
        for (double y = 3; y < 792 && !grab; y += 7) {
            for (double x = 5; x < 612 && !grab; x += 7) {
                const auto hit = ostrel::MarkupHitTesting::topmost(spanOf(shown), page, {x, y}, PointerTolerance::pick(1));
                if (hit && !hit->isLocked) {
                    grab = std::pair{page, Vec2{x, y}};
                }
            }
        }
    }
    ASSERT_TRUE(grab);
    const auto [page, at] = *grab;
    f.session->pointerDown(page, at, 1, selectTool());
    // Without a move under way, the checks below would pass without having tested any previews.
    ASSERT_TRUE(f.session->interaction().is<Interaction::Move>());
    f.session->pointerDragged(page, at + Vec2{60, 45}, selectTool());
    f.expectInLine("during the drag");
    f.session->pointerUp(page, at + Vec2{60, 45}, selectTool());
    f.expectInLine("after the drop");
    f.session->undo();
    f.expectInLine("after its undo");
}

TEST(SessionPageView, AFileOpenedWithMarkupsIsViewedByPage) {
    Fixture f;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("marked.pdf"));
    // Has to come before save(); an empty result means it succeeded.
    ASSERT_EQ(f.session->prepareForSave(), std::nullopt);
    ASSERT_TRUE(f.session->pdfDocument().save(path));
    // Given a session, the Fixture adds no markups of its own, so those compared below come from
    // the file. Declared after folder, it is destroyed first, before the directory is removed.
    Fixture reopened(std::make_unique<DocumentSession>(*PdfDocument::open(path), path, QStringLiteral("Reopened")));
    ASSERT_EQ(reopened.session->state().markups.size(), f.session->state().markups.size());
    reopened.expectInLine("opened");
}

} // namespace
