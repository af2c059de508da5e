#include <gtest/gtest.h>

#include "pdf/detail/PdfRenderBands.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace kestrin::pdfdetail;
using namespace std::chrono_literals;
using Duration = std::chrono::duration<double, std::milli>;

namespace {

// Simulated content: what drawing one band costs, as one run of the display list plus the cost of
// each of its rows.
struct Content {
    std::string name;
    Duration perBand;
    std::function<Duration(int row)> perRow;
    int top = 0;
    int bottom = 512;
};

struct Band {
    int top;
    int bottom;
    Duration took;
};

std::vector<Band> drawBands(const Content& content) {
    std::vector<Band> bands;
    for (PdfRenderBands planner(content.top, content.bottom); !planner.done();) {
        Duration took = content.perBand;
        for (int row = planner.top(); row < planner.bottom(); ++row) {
            took += content.perRow(row);
        }
        bands.push_back({planner.top(), planner.bottom(), took});
        planner.drawn(std::chrono::duration_cast<std::chrono::nanoseconds>(took));
        if (bands.size() > 10000) {
            break;
        }
    }
    return bands;
}

// Every row drawn once, top to bottom.
void expectRowsOnce(const Content& content, const std::vector<Band>& bands) {
    ASSERT_FALSE(bands.empty());
    EXPECT_EQ(bands.front().top, content.top);
    EXPECT_EQ(bands.back().bottom, content.bottom);
    for (std::size_t i = 0; i < bands.size(); ++i) {
        EXPECT_LT(bands[i].top, bands[i].bottom);
        if (i > 0) {
            EXPECT_EQ(bands[i].top, bands[i - 1].bottom);
        }
    }
}

Duration longestAfterFirst(const std::vector<Band>& bands) {
    Duration longest{0};
    for (std::size_t i = 1; i < bands.size(); ++i) {
        longest = std::max(longest, bands[i].took);
    }
    return longest;
}

const Duration kTarget = PdfRenderBands::kTarget;

} // namespace

// Each band runs the whole display list again: a tile that draws fast must not pay that more
// often than it did in two bands.
TEST(PdfRenderBands, ATileThatDrawsFastTakesTwoBands) {
    const std::vector<Content> fast{
        {"plan", 3ms, [](int) { return Duration(0.01); }},
        {"busy plan", 5ms, [](int) { return Duration(0.1); }},
        {"blank", 0ms, [](int) { return Duration(0); }},
        {"lower tile", 3ms, [](int) { return Duration(0.01); }, 1024, 1536},
    };
    for (const Content& content : fast) {
        SCOPED_TRACE(content.name);
        const std::vector<Band> bands = drawBands(content);
        expectRowsOnce(content, bands);
        EXPECT_EQ(bands.size(), 2u);
    }
}

// Whatever the first band took, slow content goes on in bands close to the target time, so an
// abort waits about that long. The rate of the band before predicts the next one: a band runs
// over the target by about how much heavier its rows are.
TEST(PdfRenderBands, SlowContentGoesOnInBandsOfAboutTheTargetTime) {
    struct Case {
        Content content;
        double targets;  // the longest band after the first, in target times
    };
    const std::vector<Case> slow{
        // A first band just under the target: the rest must not follow in one go.
        {{"rows of 4 ms", 20ms, [](int) { return Duration(4); }}, 1.5},
        {{"rows of 30 ms", 20ms, [](int) { return Duration(30); }}, 1.5},
        // A polygon whose rows grow 30 times heavier towards its middle, then lighter again.
        {{"heavier, then lighter", 20ms, [](int row) { return Duration(1 + 30 * (256 - std::abs(row - 256)) / 256.0); }}, 2.5},
    };
    for (const auto& [content, targets] : slow) {
        SCOPED_TRACE(content.name);
        const std::vector<Band> bands = drawBands(content);
        expectRowsOnce(content, bands);
        EXPECT_LE(longestAfterFirst(bands), targets * kTarget);
    }

    // One run of the list alone takes longer than the target: bands of one row.
    const Content heavyList{"a run of 400 ms", 400ms, [](int) { return Duration(1); }};
    const std::vector<Band> bands = drawBands(heavyList);
    expectRowsOnce(heavyList, bands);
    EXPECT_EQ(bands.back().bottom - bands.back().top, 1);
}

// After heavy rows the bands grow back, so light rows below them do not pay a run of the list
// each.
TEST(PdfRenderBands, BandsGrowBackAfterHeavyRows) {
    const Content content{"heavy top", 5ms, [](int row) { return Duration(row < 64 ? 40 : 0.01); }, 0, 4096};
    const std::vector<Band> bands = drawBands(content);
    expectRowsOnce(content, bands);
    EXPECT_LE(longestAfterFirst(bands), 2 * kTarget);
    int heavyBands = 0;
    for (const Band& band : bands) {
        heavyBands += band.top < 64 ? 1 : 0;
    }
    EXPECT_LE(bands.size() - heavyBands, 4u);
}

// Edge cases of the planner itself: regions smaller than a band, empty ones and a clock too coarse
// to see a band.
TEST(PdfRenderBands, SmallEmptyAndUntimedRegions) {
    const Content small{"one short band", 10ms, [](int) { return Duration(0.01); }, 100, 110};
    const std::vector<Band> smallBands = drawBands(small);
    expectRowsOnce(small, smallBands);
    EXPECT_EQ(smallBands.size(), 1u);

    EXPECT_TRUE(PdfRenderBands(5, 5).done());
    EXPECT_TRUE(PdfRenderBands(5, 3).done());

    const std::vector<Band> untimed = drawBands({"untimed", 0ms, [](int) { return Duration(0); }, 0, 100000});
    ASSERT_GE(untimed.size(), 2u);
    EXPECT_EQ(untimed.back().bottom, 100000);
}
