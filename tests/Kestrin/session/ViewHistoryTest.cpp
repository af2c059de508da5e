/*
 * Drives a view history the way a canvas would: it reports each view with record(), and after
 * goBack() or goForward() it reports the view it restored. A jump suspends the history until that
 * next report, which is taken as the end of the jump and not as a new view. The tests therefore
 * follow each successful jump with a record() before they count entries again. The stacks hold
 * views left behind, while the current one is kept apart as the view recorded last.
 */
#include <gtest/gtest.h>

#include "session/ViewHistory.h"

using namespace kestrin;

namespace {

ViewSnapshot view(int page, double scale = 1.0, bool autoScale = false) {
    return {page, scale, autoScale};
}

} // namespace

TEST(ViewHistory, OnlyAPageAnAutoScaleOrAZoomStepOf8HundredthsMakesAnEntry) {
    struct Case {
        ViewSnapshot next;
        bool entry;
    };
    // Each case is compared with page 0 at scale 1.0. A step of exactly 0.08 makes an entry, 0.07
    // down to 0.93 does not, and auto-scale counts even when page and scale are unchanged.
    const Case cases[] = {
        {view(0, 1.05), false}, {view(0, 1.08), true},  {view(0, 0.9), true},   {view(0, 0.93), false},
        {view(1, 1.0), true},   {view(0, 1.0, true), true}, {view(0, 1.0), false},
    };
    for (const Case& c : cases) {
        ViewHistory history;
        history.record(view(0, 1.0));
        history.record(c.next);
        EXPECT_EQ(history.canGoBack(), c.entry) << c.next.page << " " << c.next.scale << " " << c.next.autoScale;
        EXPECT_EQ(history.lastRecorded(), c.next) << "every report becomes the view recorded last";
    }
}

TEST(ViewHistory, SmallZoomStepsNeverAddUp) {
    ViewHistory history;
    // The scale doubles from 1.0 to 2.0, but each report is only 0.05 from the one before. As
    // every report becomes the new point of comparison, none of them reaches 0.08.
    for (int i = 0; i <= 20; ++i) {
        history.record(view(0, 1.0 + 0.05 * i));
    }
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.goBack());
}

TEST(ViewHistory, TheBackStackKeepsTheNewest40AndGoingBackReachesTheOldest) {
    ViewHistory history;
    // Pages 0 to 45 are reported. Page 45 is the current view, so 45 views were pushed and the
    // oldest five, pages 0 to 4, fell out.
    for (int page = 0; page < 46; ++page) {
        history.record(view(page));
    }
    ASSERT_EQ(history.backStack().size(), 40);
    EXPECT_EQ(history.backStack().front(), view(5)) << "the 6th view";
    EXPECT_EQ(history.backStack().back(), view(44));

    std::optional<ViewSnapshot> reached;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(history.canGoBack());
        reached = history.goBack();
        ASSERT_TRUE(reached);
        history.record(*reached);  // the view reports what it restored
    }
    EXPECT_EQ(reached, view(5));
    EXPECT_FALSE(history.canGoBack());
    EXPECT_FALSE(history.goBack());
    EXPECT_EQ(history.forwardStack().size(), 40);
}

TEST(ViewHistory, JumpsMoveBetweenTheStacksAndANewViewEmptiesForward) {
    ViewHistory history;
    for (int page : {0, 1, 2, 3}) {
        history.record(view(page));
    }
    EXPECT_EQ(history.goBack(), view(2));
    EXPECT_TRUE(history.isSuspended());
    history.record(view(2));
    EXPECT_FALSE(history.isSuspended());
    EXPECT_EQ(history.goBack(), view(1));
    history.record(view(1));
    // The view left by the latest jump stands last: leaving page 3 and then page 2 gives 3, 2, and
    // goForward() takes from the end.
    EXPECT_EQ(history.forwardStack(), (QList<ViewSnapshot>{view(3), view(2)}));

    EXPECT_EQ(history.goForward(), view(2)) << "back, back, forward shows the first back jump's view";
    history.record(view(2));
    EXPECT_EQ(history.backStack(), (QList<ViewSnapshot>{view(0), view(1)}));
    EXPECT_EQ(history.forwardStack(), QList<ViewSnapshot>{view(3)});

    EXPECT_EQ(history.goBack(), view(1));
    // This report only ends the jump. The next one, page 7, is the new view that pushes page 1 and
    // clears forward.
    history.record(view(1));
    history.record(view(7));
    EXPECT_FALSE(history.canGoForward()) << "a new view after going back empties forward";
    EXPECT_EQ(history.backStack(), (QList<ViewSnapshot>{view(0), view(1)}));
}

TEST(ViewHistory, TheReportAfterAJumpIsNotPushedAgainEvenWhenItDiffers) {
    ViewHistory history;
    history.record(view(0));
    history.record(view(1));
    ASSERT_EQ(history.goBack(), view(0));
    // The canvas may land a little off (auto-scale chose another factor): still the jump.
    history.record(view(0, 1.5, true));
    EXPECT_FALSE(history.canGoBack());
    EXPECT_EQ(history.forwardStack(), QList<ViewSnapshot>{view(1)});
    EXPECT_EQ(history.lastRecorded(), view(0, 1.5, true));
}

TEST(ViewHistory, NothingToJumpToChangesNothing) {
    ViewHistory empty;
    EXPECT_FALSE(empty.goBack());
    EXPECT_FALSE(empty.goForward());
    EXPECT_FALSE(empty.isSuspended());

    ViewHistory one;
    one.record(view(3));
    EXPECT_FALSE(one.goForward());
    EXPECT_FALSE(one.isSuspended());
    EXPECT_EQ(one.lastRecorded(), view(3));
}
