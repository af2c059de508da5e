/*
 * Compares the hit index with the plain hit-testing functions, which serve as the reference for
 * every answer. Seeded random markups and probe points are built once per test, then both sides
 * are asked the same question and must agree on whether something is hit, which markup is on top
 * and what a marquee picks. One test uses each markup alone, which shows a wrong box directly;
 * another uses whole pages, where order and page filtering matter too. A further test feeds in
 * NaN, infinite and huge values, where the index must still answer as the scan does.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"
#include "markup/MarkupHitIndex.h"
#include "markup/MarkupHitTesting.h"

#include <cmath>
#include <limits>
#include <random>

using namespace ostrel;
using G = MarkupGeometry;
namespace HT = MarkupHitTesting;

namespace {

// Comparisons with NaN are false, so "not outside the box" and "inside the box" stop meaning the
// same thing once a NaN is involved.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Markups of every kind, with the shapes that stretch a box furthest: turned ones, flat and
// thin ellipses, clouds, callouts far from their boxes, wide and zero line widths, counts.
QList<Markup> randomMarkups(int count, unsigned seed) {
    // The generator is seeded by the caller, so a failing markup can be reproduced with the same
    // standard library. Adding, removing or reordering a draw below changes all the shapes that
    // follow it.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0, 600), size(0, 120), step(-30, 30), unit(0, 1);
    const double angles[] = {0, 0, 0.005, 30, -45, 90, 137.5, 180, 359};
    const double widths[] = {0, 0.5, 2, 12, -3};
    QList<Markup> out;
    for (int i = 0; i < count; ++i) {
        // Kind cycles with 16 and geometry below with 11. The two share no factor, so each kind
        // meets each geometry within 176 markups, including pairs that would not normally occur
        // together.
        const auto kind = MarkupKind(i % 16);
        Markup m = samples::sampleMarkup(kind);
        // Ids derive from the position in the list, so they are distinct within a list and the
        // same on each run. The tests compare markups by these ids.
        m.id = QUuid::createUuidV5(QUuid(), QString::number(i));
        // Every seventh markup goes to page 1 and the rest to page 0, which leaves page 2 empty.
        m.pageIndex = i % 7 == 0 ? 1 : 0;
        m.rotationDegrees = angles[rng() % std::size(angles)];
        m.style.lineWidth = widths[rng() % std::size(widths)];
        m.style.fill = unit(rng) < 0.5 ? std::optional(RGBA::white) : std::nullopt;
        const Vec2 o{pos(rng), pos(rng)};
        // About three in ten heights fall below 0.5, giving the nearly flat shapes.
        const double w = size(rng), h = unit(rng) < 0.3 ? unit(rng) * 0.5 : size(rng);
        const Rect2 r{o.x, o.y, w, h};
        // Random path starting at o, moving at most 30 along each axis per step. It holds n
        // points, and walk(1) gives just the starting point, so single-point strokes occur as
        // well.
        auto walk = [&](int n) {
            QList<Vec2> pts{o};
            for (int k = 1; k < n; ++k) {
                pts.append(pts.back() + Vec2{step(rng), step(rng)});
            }
            return pts;
        };
        switch (i % 11) {
        case 0:
            m.geometry = G::Stroke{walk(1 + int(rng() % 12))};
            break;
        case 1:
            m.geometry = G::Quads{{r, {o.x + 5, o.y - 20, w / 2, 10}}};
            break;
        case 2:
            // The tip sits 80 below the box origin and up to 150 to either side, so the leader
            // reaches well outside the box.
            m.geometry = G::Text{r, QStringLiteral("t"), unit(rng) < 0.5 ? std::optional(o + Vec2{step(rng) * 5, -80})
                                                                        : std::nullopt};
            break;
        case 3:
        case 4:
            // Flat ones among them: a band of t / min(a, b) reaches far along the long axis.
            m.geometry = G::Ellipse{r};
            break;
        case 5:
            m.geometry = G::Rectangle{r};
            break;
        case 6:
            m.geometry = G::Cloud{r};
            break;
        case 7:
            m.geometry = G::Cumulus{walk(3 + int(rng() % 5)), {o.x + w, o.y + 40, 80, 30}, QStringLiteral("c")};
            break;
        case 8:
            m.geometry = G::Line{o, o + Vec2{step(rng) * 4, step(rng) * 4}};
            break;
        case 9:
            m.geometry = G::Path{walk(2 + int(rng() % 8)), unit(rng) < 0.5};
            break;
        default:
            m.geometry = G::Count{o, i};
            break;
        }
        out.append(m);
    }
    return out;
}

// Points near the shapes (where the tolerance decides) and all over and around the page.
std::vector<Vec2> probes(const QList<Markup>& markups, int count, unsigned seed) {
    // The list must not be empty, because the index of the chosen markup is taken modulo its size.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> page(-100, 700), unit(0, 1), jitter(-14, 14);
    std::vector<Vec2> out;
    for (int i = 0; i < count; ++i) {
        if (i % 3 == 0) {
            out.push_back({page(rng), page(rng)});
            continue;
        }
        const Markup& m = markups[qsizetype(rng() % markups.size())];
        const Rect2 b = m.drawingBounds();
        // Picks a point on the border of the drawing bounds: odd i takes the bottom or top side at
        // a random x, even i the left or right side at a random y. The jitter then moves it up to
        // 14 along each axis, to one side of the border or the other.
        const Vec2 edge{b.x + (i % 2 ? unit(rng) * b.width : (unit(rng) < 0.5 ? 0 : b.width)),
                        b.y + (i % 2 ? (unit(rng) < 0.5 ? 0 : b.height) : unit(rng) * b.height)};
        out.push_back(edge + Vec2{jitter(rng), jitter(rng)});
    }
    return out;
}

// Zero and a negative tolerance belong here because the index must shrink or keep its search area
// just as the shape test does.
const double tolerances[] = {0, 0.5, 4, 8, 30, -3};

} // namespace

// Every markup on its own: the index finds it exactly where the shape test does.
TEST(MarkupHitIndex, EachMarkupIsFoundExactlyWhereItsShapeIsHit) {
    const QList<Markup> markups = randomMarkups(400, 3);
    const std::vector<Vec2> points = probes(markups, 600, 5);
    int hits = 0;
    for (const Markup& m : markups) {
        // The index is built over a one-element span for the markup's own page, so page filtering
        // cannot hide it and no neighbour can answer in its place.
        const MarkupHitIndex index(std::span<const Markup>(&m, 1), m.pageIndex);
        for (const double t : tolerances) {
            for (const Vec2& p : points) {
                const bool expected = HT::hits(m, p, t);
                hits += expected ? 1 : 0;
                ASSERT_EQ(index.topmost(p, t).has_value(), expected)
                    << "markup " << m.id.toString().toStdString() << " at " << p.x << ", " << p.y << " tolerance " << t;
            }
        }
    }
    EXPECT_GT(hits, 1000); // the probes do reach the shapes
}

// A whole page against the brute-force scan: the same topmost markup and the same marquee picks.
TEST(MarkupHitIndex, AnswersAsTheScanOverThePageDoes) {
    const QList<Markup> markups = randomMarkups(600, 11);
    const std::vector<Vec2> points = probes(markups, 3000, 13);
    // Page 2 holds no markups, so both sides must come back empty there.
    for (const int page : {0, 1, 2}) {
        const MarkupHitIndex index(markups, page);
        for (const double t : tolerances) {
            for (const Vec2& p : points) {
                // Markups on the same page overlap, so this also checks which of several hits is
                // on top, not just whether one exists.
                const std::optional<Markup> expected = HT::topmost(markups, page, p, t);
                const std::optional<Markup> found = index.topmost(p, t);
                ASSERT_EQ(found.has_value(), expected.has_value()) << p.x << ", " << p.y << " tolerance " << t;
                if (expected) {
                    ASSERT_EQ(found->id, expected->id);
                }
            }
        }
        for (const Vec2& p : points) {
            // The width follows the point, so an x of -50 gives 5 and an x of 0 gives a rectangle
            // without width. The lists are compared whole, order included.
            const Rect2 rect{p.x, p.y, std::abs(p.x) / 10, 40};
            ASSERT_EQ(index.intersecting(rect), HT::intersecting(markups, page, rect));
        }
    }
}

// Values that are not finite, empty shapes, and odd tolerances and points answer as the scan.
TEST(MarkupHitIndex, ValuesThatAreNotFiniteAnswerAsTheScan) {
    QList<Markup> markups;
    // The id comes from the list size before the append, so each markup is numbered by its
    // position.
    auto add = [&](MarkupGeometry g, double rotation = 0, double lineWidth = 2) {
        Markup m = samples::sampleMarkup(MarkupKind::polygon);
        m.id = QUuid::createUuidV5(QUuid(), QString::number(markups.size()));
        m.geometry = std::move(g);
        m.rotationDegrees = rotation;
        m.style.lineWidth = lineWidth;
        markups.append(m);
    };
    add(G::Rectangle{{0, 0, 100, 50}}, notANumber);
    add(G::Rectangle{{0, 0, 100, 50}}, infinity);
    add(G::Rectangle{{0, 0, 100, 50}}, 30, notANumber);
    add(G::Rectangle{{0, 0, 100, 50}}, 30, infinity);
    add(G::Path{{{0, 0}, {notANumber, 10}, {50, 50}}, true});
    add(G::Stroke{{{0, 0}, {infinity, 0}}});
    add(G::Stroke{{}});
    add(G::Quads{{}});
    add(G::Ellipse{{0, 0, 100, 0}});
    add(G::Ellipse{{0, 0, notANumber, 10}});
    add(G::Line{{0, 0}, {-infinity, infinity}});
    add(G::Count{{notANumber, 0}, 1});
    add(G::Text{{0, 0, 20, 20}, QStringLiteral("t"), Vec2{infinity, 5}});
    add(G::Cumulus{{{0, 0}, {10, 0}, {10, 10}}, {notANumber, 0, 10, 10}, QStringLiteral("c")});
    // These coordinates are finite, but squaring one overflows to infinity, which affects
    // distances computed from squares.
    add(G::Cloud{{1e300, -1e300, 1e300, 1e300}}, 45);
    const Vec2 points[] = {{0, 0}, {5, 5}, {50, 25}, {-1e6, 3}, {notANumber, 0}, {infinity, infinity}, {1e300, 0}, {200, -40}};
    const double odd[] = {0, 4, -infinity, infinity, notANumber, 1e300};
    // Each markup alone, and all of them with the last hit on top.
    for (qsizetype k = 0; k <= markups.size(); ++k) {
        const std::span<const Markup> list = k < markups.size() ? std::span<const Markup>(&markups[k], 1)
                                                                : std::span<const Markup>(markups);
        const MarkupHitIndex index(list, 0);
        for (const Vec2& p : points) {
            for (const double t : odd) {
                const std::optional<Markup> expected = HT::topmost(list, 0, p, t);
                const std::optional<Markup> found = index.topmost(p, t);
                ASSERT_EQ(found.has_value(), expected.has_value()) << "markup " << k << " at " << p.x << ", " << p.y
                                                                   << " tolerance " << t;
                if (expected) {
                    EXPECT_EQ(found->id, expected->id);
                }
            }
        }
    }
}

// Of 50 markups, those at positions 0, 7, ... 49 are on page 1, so the index holds 8. The huge
// marquee takes in the whole page and so exposes the stored order. A default-constructed index
// must answer queries too, with nothing found.
TEST(MarkupHitIndex, HoldsOnlyThePagesMarkupsInDrawingOrder) {
    const QList<Markup> markups = randomMarkups(50, 2);
    const MarkupHitIndex index(markups, 1);
    EXPECT_EQ(index.pageIndex(), 1);
    EXPECT_EQ(index.size(), std::count_if(markups.begin(), markups.end(), [](const Markup& m) { return m.pageIndex == 1; }));
    EXPECT_EQ(index.intersecting({-1e9, -1e9, 2e9, 2e9}), HT::intersecting(markups, 1, {-1e9, -1e9, 2e9, 2e9}));
    EXPECT_FALSE(MarkupHitIndex().topmost({0, 0}, 8));
    EXPECT_TRUE(MarkupHitIndex().intersecting({0, 0, 10, 10}).isEmpty());
}
