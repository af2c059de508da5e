/*
 * Checks how MarkupFactory turns the points or boxes of a drawing gesture, together with a
 * MarkupDraft, into a complete Markup. The draft supplies the page, author, style, time, id and
 * subject, the page scale for measurements and the existing markups for count numbers. Most
 * builders return an empty optional when the shape is too small or has too few points, while
 * count() returns a Markup directly. The tests run from these limits through record filling,
 * geometry, text and style to measurement and numbering.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"

#include "editing/MarkupFactory.h"

#include <functional>
#include <limits>

using namespace ostrel;
using namespace ostrel::samples;
using G = MarkupGeometry;

namespace {

// The id and the time are fixed so that whole records can be compared. Subject, scale and existing
// markups keep their defaults, which gives a subject named after the kind, measurements in points
// and count numbers starting at 1. Tests that need something else change the returned copy.
MarkupDraft draftFor(MarkupKind kind) {
    MarkupDraft draft;
    draft.pageIndex = 2;
    draft.author = QStringLiteral("Ana Reviewer");
    draft.style = MarkupStyle::standard(kind);
    draft.now = sampleDate(9);
    draft.id = QUuid(QStringLiteral("0F4B7A2E-9D31-4C55-8E60-1B2C3D4E5F60"));
    return draft;
}

// Metres at 10 points per metre, two decimals.
PageScale metres() {
    // Lengths are divided by 10 and areas by 10 * 10, so 50 points become 5 m and 600 square
    // points become 6 sq m.
    PageScale scale;
    scale.pointsPerUnit = 10;
    scale.unit = LinearUnit::meter;
    scale.label = QStringLiteral("1:…");
    return scale;
}

// Sets the three things that numbering looks at: page, subject and the index inside the count
// shape. The measurement stays that of the sample and need not agree with the index.
Markup countAt(int page, const QString& subject, int index) {
    Markup m = sampleMarkup(MarkupKind::count, page);
    m.subject = subject;
    m.geometry = G::Count{{0, 0}, index};
    return m;
}

} // namespace

// Each builder just below, exactly at and well above its minimum size.
TEST(MarkupFactory, MinimumSizes) {
    using Build = std::function<std::optional<Markup>(const MarkupDraft&)>;
    // The name only labels a failure; the kind cannot do that, since the dragged and the clicked
    // cloud share one. The builders are stored as functions because each needs a draft whose style
    // fits its kind.
    struct Case {
        const char* name;
        MarkupKind kind;
        Build below, at, above;
    };
    // Some lambdas below capture this by reference, so it has to outlive the table.
    const QString text = QStringLiteral("x");
    // Rectangles and ellipses need 1 point in both directions, dragged clouds and text boxes 8.
    // Lines and callouts go by distance: (0.6, 0.6) is about 0.85 long and is refused although the
    // two offsets add up to 1.2. Paths and clicked clouds go by the summed length of the open
    // point list, so 0.5 out and 0.5 back is just enough. A cumulus is judged by its text box
    // alone once it has three points, even when these coincide.
    const Case cases[] = {
        {"pen", MarkupKind::pen,
         [](auto& d) { return MarkupFactory::pen({{5, 5}, {5, 5}, {5, 5}}, d); },
         [](auto& d) { return MarkupFactory::pen({{5, 5}, {5.5, 5}}, d); },
         [](auto& d) { return MarkupFactory::pen({{0, 0}, {10, 0}, {20, 5}}, d); }},
        {"highlight", MarkupKind::highlight,
         [](auto& d) { return MarkupFactory::highlight({{0, 0, 0.99, 50}, {0, 0, 50, 0.99}}, d); },
         [](auto& d) { return MarkupFactory::highlight({{0, 0, 1, 1}}, d); },
         [](auto& d) { return MarkupFactory::highlight({{0, 0, 100, 12}}, d); }},
        {"textBox", MarkupKind::textBox,
         [&](auto& d) { return MarkupFactory::textBox({0, 0, 7.99, 40}, text, d); },
         [&](auto& d) { return MarkupFactory::textBox({0, 0, 8, 8}, text, d); },
         [&](auto& d) { return MarkupFactory::textBox({0, 0, 200, 40}, text, d); }},
        {"callout", MarkupKind::callout,
         [&](auto& d) { return MarkupFactory::callout({0, 0}, {0.6, 0.6}, text, d); },
         [&](auto& d) { return MarkupFactory::callout({0, 0}, {0, 1}, text, d); },
         [&](auto& d) { return MarkupFactory::callout({0, 0}, {100, 50}, text, d); }},
        {"rectangle", MarkupKind::rectangle,
         [](auto& d) { return MarkupFactory::rectangle({10, 10}, {10.5, 40}, d); },
         [](auto& d) { return MarkupFactory::rectangle({10, 10}, {11, 40}, d); },
         [](auto& d) { return MarkupFactory::rectangle({10, 10}, {90, 40}, d); }},
        {"ellipse", MarkupKind::ellipse,
         [](auto& d) { return MarkupFactory::ellipse({10, 10}, {40, 10.5}, d); },
         [](auto& d) { return MarkupFactory::ellipse({10, 10}, {9, 9}, d); },
         [](auto& d) { return MarkupFactory::ellipse({10, 10}, {90, 40}, d); }},
        {"dragged cloud", MarkupKind::cloud,
         [](auto& d) { return MarkupFactory::cloud(Vec2{0, 0}, Vec2{7.9, 100}, d); },
         [](auto& d) { return MarkupFactory::cloud(Vec2{0, 0}, Vec2{-8, 8}, d); },
         [](auto& d) { return MarkupFactory::cloud(Vec2{0, 0}, Vec2{120, 80}, d); }},
        {"clicked cloud", MarkupKind::cloud,
         [](auto& d) { return MarkupFactory::cloud(QList<Vec2>{{0, 0}, {0.2, 0}, {0.2, 0.2}}, d); },
         [](auto& d) { return MarkupFactory::cloud(QList<Vec2>{{0, 0}, {0.5, 0}, {0, 0}}, d); },
         [](auto& d) { return MarkupFactory::cloud(QList<Vec2>{{0, 0}, {50, 0}, {50, 50}}, d); }},
        {"cumulus", MarkupKind::cumulus,
         [&](auto& d) { return MarkupFactory::cumulus({{0, 0}, {50, 0}, {50, 50}}, {60, 0, 40, 7.9}, text, d); },
         [&](auto& d) { return MarkupFactory::cumulus({{0, 0}, {0, 0}, {0, 0}}, {60, 0, 8, 8}, text, d); },
         [&](auto& d) { return MarkupFactory::cumulus({{0, 0}, {50, 0}, {50, 50}}, {60, 0, 100, 40}, text, d); }},
        {"line", MarkupKind::line,
         [](auto& d) { return MarkupFactory::line({0, 0}, {0.6, 0.6}, MarkupKind::line, d); },
         [](auto& d) { return MarkupFactory::line({0, 0}, {0, -1}, MarkupKind::line, d); },
         [](auto& d) { return MarkupFactory::line({0, 0}, {100, 0}, MarkupKind::line, d); }},
        {"open path", MarkupKind::polyline,
         [](auto& d) { return MarkupFactory::path({{0, 0}, {0.5, 0}}, false, MarkupKind::polyline, d); },
         [](auto& d) { return MarkupFactory::path({{0, 0}, {1, 0}}, false, MarkupKind::polyline, d); },
         [](auto& d) { return MarkupFactory::path({{0, 0}, {50, 0}, {50, 50}}, false, MarkupKind::polyline, d); }},
        {"closed path", MarkupKind::polygon,
         // Open length 0.9 although the closed perimeter is longer than 1.
         [](auto& d) { return MarkupFactory::path({{0, 0}, {0.45, 0}, {0.45, 0.45}}, true, MarkupKind::polygon, d); },
         [](auto& d) { return MarkupFactory::path({{0, 0}, {0.5, 0}, {0.5, 0.5}}, true, MarkupKind::polygon, d); },
         [](auto& d) { return MarkupFactory::path({{0, 0}, {50, 0}, {50, 50}}, true, MarkupKind::polygon, d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MarkupDraft draft = draftFor(c.kind);
        EXPECT_FALSE(c.below(draft));
        for (const Build& build : {c.at, c.above}) {
            const std::optional<Markup> m = build(draft);
            // A failed ASSERT leaves the whole test, not just this case, and keeps the next line
            // from reading an empty optional.
            ASSERT_TRUE(m);
            EXPECT_EQ(m->kind, c.kind);
        }
    }
}

TEST(MarkupFactory, CountsNeverFailAndPathsNeedEnoughPoints) {
    const MarkupDraft draft = draftFor(MarkupKind::polyline);
    // An open path needs two points and a closed one three, however long it is.
    EXPECT_FALSE(MarkupFactory::path({{0, 0}}, false, MarkupKind::polyline, draft));
    EXPECT_FALSE(MarkupFactory::path({{0, 0}, {50, 0}}, true, MarkupKind::polygon, draft));
    // A cloud is made closed even when false is passed, so it needs three points too and 50 points
    // of length do not help.
    EXPECT_FALSE(MarkupFactory::path({{0, 0}, {50, 0}}, false, MarkupKind::cloud, draft));
    EXPECT_FALSE(MarkupFactory::cloud(QList<Vec2>{{0, 0}, {50, 0}}, draft));
    EXPECT_FALSE(MarkupFactory::cumulus({{0, 0}, {50, 0}}, {60, 0, 100, 40}, {}, draft));
    // With no quads or no samples there is nothing to build, which counts as too small and not as
    // an error.
    EXPECT_FALSE(MarkupFactory::highlight({}, draft));
    EXPECT_FALSE(MarkupFactory::pen({}, draft));
    // Comparisons with NaN are false, so a test for "smaller than the minimum" alone would let
    // this width through.
    EXPECT_FALSE(MarkupFactory::rectangle({0, 0}, {std::nan(""), 40}, draft));
    EXPECT_EQ(MarkupFactory::count({0, 0}, draft).kind, MarkupKind::count);
}

TEST(MarkupFactory, FillsTheRecordFromTheDraft) {
    MarkupDraft draft = draftFor(MarkupKind::rectangle);
    // Differs from the standard style, so a builder that looked up the style by kind and ignored
    // the draft would fail here.
    draft.style.lineWidth = 3.5;
    // The corners come in reverse order. The box is normalised to origin (20, 10) with width 50 -
    // 20 = 30 and height 60 - 10 = 50.
    const std::optional<Markup> m = MarkupFactory::rectangle({50, 60}, {20, 10}, draft);
    ASSERT_TRUE(m);
    // Fields not set here keep their defaults, so comparing whole records also shows that the
    // builder adds nothing else, such as a measurement.
    Markup expected;
    expected.id = draft.id;
    expected.kind = MarkupKind::rectangle;
    expected.pageIndex = 2;
    expected.author = draft.author;
    expected.createdAt = draft.now;
    expected.modifiedAt = draft.now;
    expected.subject = QStringLiteral("Rectangle");
    expected.style = draft.style;
    expected.geometry = G::Rectangle{{20, 10, 30, 50}};
    EXPECT_EQ(*m, expected);
}

TEST(MarkupFactory, GeometryOfEachBuilder) {
    // One draft serves all builders because only the geometry is compared.
    const MarkupDraft d = draftFor(MarkupKind::pen);
    EXPECT_EQ(MarkupFactory::rectangle({10, 10}, {11, 40}, d)->geometry, G(G::Rectangle{{10, 10, 1, 30}}));
    EXPECT_EQ(MarkupFactory::ellipse({50, 60}, {20, 10}, d)->geometry, G(G::Ellipse{{20, 10, 30, 50}}));

    // The samples lie 0.01 apart and reach x = 100.38 before the last one at 100.7. Only the first
    // and the last survive: samples that are too close are thinned out, but the end of the stroke
    // is kept.
    QList<Vec2> jitter;
    for (int i = 0; i < 39; ++i) {
        jitter.append({100 + 0.01 * i, 100});
    }
    jitter.append({100.7, 100});
    EXPECT_EQ(MarkupFactory::pen(jitter, d)->geometry, G(G::Stroke{{{100, 100}, {100.7, 100}}}));
    // The middle point is only 0.5 from the first and goes; the end is 1 away and stays.
    EXPECT_EQ(MarkupFactory::pen({{0, 0}, {0.5, 0}, {1, 0}}, d)->geometry, G(G::Stroke{{{0, 0}, {1, 0}}}));

    // The limit applies to each quad by itself: the middle one is 0.5 wide and is dropped, the
    // others keep their order.
    EXPECT_EQ(MarkupFactory::highlight({{0, 0, 10, 1}, {0, 5, 0.5, 9}, {3, 3, 1, 12}}, d)->geometry,
              G(G::Quads{{{0, 0, 10, 1}, {3, 3, 1, 12}}}));

    // The box sits at the anchor whichever side of the tip it is on.
    EXPECT_EQ(MarkupFactory::callout({300, 300}, {100, 50}, QStringLiteral("See"), d)->geometry,
              G(G::Text{{100, 50, 160, 64}, QStringLiteral("See"), Vec2{300, 300}}));

    // Reused for the path, cloud and cumulus, which must hand the points on unchanged. The path
    // keeps the closed flag it is given, while the cloud sets it to true.
    const QList<Vec2> points{{0, 0}, {50, 0}, {50, 50}};
    EXPECT_EQ(MarkupFactory::path(points, false, MarkupKind::polylength, d)->geometry, G(G::Path{points, false}));
    EXPECT_EQ(MarkupFactory::cloud(points, d)->geometry, G(G::Path{points, true}));
    EXPECT_EQ(MarkupFactory::cumulus(points, {60, 0, 100, 40}, QStringLiteral("Rev"), d)->geometry,
              G(G::Cumulus{points, {60, 0, 100, 40}, QStringLiteral("Rev")}));
    // Spelling out Vec2 selects the overload for a dragged cloud, which stores a box instead of a
    // closed path. Dragging back to the origin gives the same box as dragging away from it.
    EXPECT_EQ(MarkupFactory::cloud(Vec2{120, 80}, Vec2{0, 0}, d)->geometry, G(G::Cloud{{0, 0, 120, 80}}));
    EXPECT_EQ(MarkupFactory::count({7, 8}, d).geometry, G(G::Count{{7, 8}, 1}));
}

TEST(MarkupFactory, TextDefaultsOnlyForEmptyText) {
    const MarkupDraft d = draftFor(MarkupKind::textBox);
    const Rect2 box{0, 0, 100, 40};
    EXPECT_EQ(MarkupFactory::textBox(box, {}, d)->geometry.textContent(), QStringLiteral("Text"));
    // Blanks are text that was entered, so they are neither trimmed nor replaced by the default.
    EXPECT_EQ(MarkupFactory::textBox(box, QStringLiteral("  "), d)->geometry.textContent(), QStringLiteral("  "));
    EXPECT_EQ(MarkupFactory::callout({0, 0}, {10, 10}, {}, d)->geometry.textContent(), QStringLiteral("Callout"));
    EXPECT_EQ(MarkupFactory::cumulus({{0, 0}, {50, 0}, {50, 50}}, box, {}, d)->geometry.textContent(),
              QStringLiteral("Cumulus"));
}

TEST(MarkupFactory, KindsAndSubjects) {
    const MarkupDraft d = draftFor(MarkupKind::line);
    // line() makes lines, arrows and lengths; the other kinds requested here turn into a plain
    // line. The subject follows the kind that was made, so a requested count is called Line and
    // not Count.
    const struct {
        MarkupKind requested, made;
        const char* subject;
    } lines[] = {
        {MarkupKind::line, MarkupKind::line, "Line"},
        {MarkupKind::arrow, MarkupKind::arrow, "Arrow"},
        {MarkupKind::length, MarkupKind::length, "Length"},
        {MarkupKind::polyline, MarkupKind::line, "Line"},
        {MarkupKind::count, MarkupKind::line, "Line"},
    };
    for (const auto& c : lines) {
        const std::optional<Markup> m = MarkupFactory::line({0, 0}, {10, 0}, c.requested, d);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->kind, c.made);
        EXPECT_EQ(m->subject, QString::fromUtf8(c.subject));
    }
    const QList<Vec2> points{{0, 0}, {50, 0}, {50, 50}};
    EXPECT_EQ(MarkupFactory::path(points, true, MarkupKind::area, d)->subject, QStringLiteral("Area"));
    // The kind overrides the closed flag: false is passed, yet the stored path is closed.
    const std::optional<Markup> clicked = MarkupFactory::path(points, false, MarkupKind::cloud, d);
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->kind, MarkupKind::cloud);
    EXPECT_EQ(clicked->geometry, G(G::Path{points, true}));

    MarkupDraft custom = d;
    custom.subject = QStringLiteral("Site walk");
    EXPECT_EQ(MarkupFactory::line({0, 0}, {10, 0}, MarkupKind::arrow, custom)->subject, QStringLiteral("Site walk"));
    // The subject is optional, so an empty string is a chosen subject and does not bring back the
    // name of the kind.
    custom.subject = QString();
    EXPECT_EQ(MarkupFactory::rectangle({0, 0}, {10, 10}, custom)->subject, QString());
}

TEST(MarkupFactory, CloudStyle) {
    const QList<Vec2> points{{0, 0}, {50, 0}, {50, 50}};
    // Zero, negative and NaN intensities are replaced by 2, while 0.5 shows that a usable value is
    // kept even when it is below that default.
    const struct {
        double intensity, expected;
    } intensities[] = {{0, 2}, {-1, 2}, {std::nan(""), 2}, {0.5, 0.5}, {2, 2}};
    for (const auto& c : intensities) {
        MarkupDraft d = draftFor(MarkupKind::rectangle);
        d.style.cloudIntensity = c.intensity;
        // The results are dereferenced unchecked, which holds because the shapes are well over the
        // limits: 20 by 20 for the dragged cloud and 40 by 40 for the text box of the cumulus,
        // against 8.
        for (const Markup& m : {*MarkupFactory::cloud(Vec2{0, 0}, Vec2{20, 20}, d), *MarkupFactory::cloud(points, d),
                                *MarkupFactory::cumulus(points, {60, 0, 40, 40}, {}, d)}) {
            EXPECT_EQ(m.style.pattern, MarkupStrokePattern::cloud);
            EXPECT_EQ(m.style.cloudIntensity, c.expected);
            EXPECT_EQ(m.style.lineWidth, d.style.lineWidth);
        }
        // Only the cloudy builders change the pattern.
        EXPECT_EQ(MarkupFactory::rectangle({0, 0}, {20, 20}, d)->style.pattern, MarkupStrokePattern::solid);
    }

    MarkupDraft d = draftFor(MarkupKind::rectangle);
    // The fill has to be unset at the start, or the white that the cumulus adds could not be told
    // from a fill in the draft.
    ASSERT_FALSE(d.style.fill);
    EXPECT_EQ(MarkupFactory::cumulus(points, {60, 0, 40, 40}, {}, d)->style.fill, RGBA::white);
    // Only the cumulus gets a default fill; a cloud without one stays see-through.
    EXPECT_FALSE(MarkupFactory::cloud(points, d)->style.fill);
    d.style.fill = RGBA::yellow;
    EXPECT_EQ(MarkupFactory::cumulus(points, {60, 0, 40, 40}, {}, d)->style.fill, RGBA::yellow);
}

TEST(MarkupFactory, MeasuredWithAndWithoutPageScale) {
    MarkupDraft plain = draftFor(MarkupKind::length);
    // The two drafts differ only in the scale, so differences between their measurements come from
    // it.
    MarkupDraft scaled = plain;
    scaled.scale = metres();
    // The three open sides add up to 30 + 20 + 30 = 80 and the area is 30 * 20 = 600. Counting the
    // closing side as well would give 100.
    const QList<Vec2> square{{0, 0}, {30, 0}, {30, 20}, {0, 20}};

    // Offsets of 30 and 40 make a length of exactly 50, so the values can be compared without a
    // tolerance.
    const Markup lengthPlain = *MarkupFactory::line({0, 0}, {30, 40}, MarkupKind::length, plain);
    // The first number is the size in points and the second the converted value. Without a scale
    // they are equal, the unit is empty and the value is marked as uncalibrated.
    EXPECT_EQ(lengthPlain.measurement,
              (MeasurementValue{MeasurementKind::length, 50, 50, std::nullopt, false, QStringLiteral("50.00 pt")}));
    const Markup lengthScaled = *MarkupFactory::line({0, 0}, {30, 40}, MarkupKind::length, scaled);
    EXPECT_EQ(lengthScaled.measurement,
              (MeasurementValue{MeasurementKind::length, 50, 5, LinearUnit::meter, true, QStringLiteral("5.00 m")}));

    EXPECT_EQ(MarkupFactory::path(square, false, MarkupKind::polylength, scaled)->measurement,
              (MeasurementValue{MeasurementKind::length, 80, 8, LinearUnit::meter, true, QStringLiteral("8.00 m")}));
    // Square points are shown with one decimal, whereas the scaled area below has two.
    EXPECT_EQ(MarkupFactory::path(square, true, MarkupKind::area, plain)->measurement,
              (MeasurementValue{MeasurementKind::area, 600, 600, std::nullopt, false,
                                QString::fromUtf8("600.0 pt\u00b2")}));
    EXPECT_EQ(MarkupFactory::path(square, true, MarkupKind::area, scaled)->measurement,
              (MeasurementValue{MeasurementKind::area, 600, 6, LinearUnit::meter, true, QStringLiteral("6.00 sq m")}));
    // A count is marked as calibrated under both drafts, since a number of items needs no scale.
    // Plain lines and polygons get no measurement even when the page has a scale.
    for (const MarkupDraft& d : {plain, scaled}) {
        EXPECT_EQ(MarkupFactory::count({0, 0}, d).measurement,
                  (MeasurementValue{MeasurementKind::count, 1, 1, std::nullopt, true, QStringLiteral("1")}));
        EXPECT_FALSE(MarkupFactory::line({0, 0}, {30, 40}, MarkupKind::line, d)->measurement);
        EXPECT_FALSE(MarkupFactory::path(square, true, MarkupKind::polygon, d)->measurement);
    }
}

TEST(MarkupFactory, CountsAreNumberedPerPageAndSubject) {
    const QString count = QStringLiteral("Count");
    MarkupDraft d = draftFor(MarkupKind::count);
    d.pageIndex = 0;
    // Only the first two belong to the series Count on page 0, so the next number is 2 + 1 = 3.
    // Doors is another subject, the lower-case count differs by case, and the 12 is on page 1.
    d.existing = {countAt(0, count, 1), countAt(0, count, 2), countAt(0, QStringLiteral("Doors"), 7),
                  countAt(0, QStringLiteral("count"), 9), countAt(1, count, 12)};
    EXPECT_EQ(MarkupFactory::count({0, 0}, d).geometry, G(G::Count{{0, 0}, 3}));
    d.pageIndex = 3;
    EXPECT_EQ(MarkupFactory::count({0, 0}, d).geometry, G(G::Count{{0, 0}, 1}));

    // The resolved subject numbers, including an empty one.
    d.pageIndex = 0;
    d.subject = QStringLiteral("Doors");
    EXPECT_EQ(MarkupFactory::count({0, 0}, d).geometry, G(G::Count{{0, 0}, 8}));
    d.subject = QString();
    EXPECT_EQ(MarkupFactory::count({0, 0}, d).subject, QString());
    // Markups with an empty subject form a series of their own. None exists yet, so it starts at 1
    // and does not continue one of the named series.
    EXPECT_EQ(MarkupFactory::count({0, 0}, d).geometry, G(G::Count{{0, 0}, 1}));
    d.existing.append(countAt(0, QString(), 4));
    EXPECT_EQ(MarkupFactory::count({0, 0}, d).geometry, G(G::Count{{0, 0}, 5}));
}

TEST(MarkupFactory, NextCountIndexSkipsGapsAndOtherShapes) {
    const QString s = QStringLiteral("Count");
    // The start at 1 applies only when nothing matches. It is no lower bound: an existing index of
    // -5 leads to -4, not to 1.
    EXPECT_EQ(MarkupFactory::nextCountIndex({}, 0, s), 1);
    // The gap at 3 and 4 is not filled, so a number freed by deleting a count in the middle is not
    // given out again.
    EXPECT_EQ(MarkupFactory::nextCountIndex({countAt(0, s, 5), countAt(0, s, 1), countAt(0, s, 2)}, 0, s), 6);

    // Only count markups with a count shape take part.
    Markup notCount = countAt(0, s, 40);
    // Each of these two fails one half of the condition: the first has a count shape but another
    // kind, the second the count kind but another shape. Were the first included, the result would
    // be 41 instead of 3.
    notCount.kind = MarkupKind::rectangle;
    Markup otherShape = countAt(0, s, 0);
    otherShape.geometry = G::Rectangle{{0, 0, 10, 10}};
    EXPECT_EQ(MarkupFactory::nextCountIndex({notCount, otherShape, countAt(0, s, 2)}, 0, s), 3);

    // The largest index, not the last one; negative indexes are taken as stored.
    EXPECT_EQ(MarkupFactory::nextCountIndex({countAt(0, s, -5)}, 0, s), -4);
}

TEST(MarkupFactory, NextCountIndexSaturatesAtTheLargestIndex) {
    const QString s = QStringLiteral("Count");
    // Adding 1 to this value would overflow a signed int, which is undefined behaviour in C++. The
    // index stays at the top instead, so from there on several counts can carry the same number.
    const int top = std::numeric_limits<int>::max();
    EXPECT_EQ(MarkupFactory::nextCountIndex({countAt(0, s, top - 1)}, 0, s), top);
    EXPECT_EQ(MarkupFactory::nextCountIndex({countAt(0, s, 3), countAt(0, s, top)}, 0, s), top);

    MarkupDraft d = draftFor(MarkupKind::count);
    d.pageIndex = 0;
    // Checks the same limit through count(), where the index goes into the geometry and also into
    // the displayed text.
    d.existing = {countAt(0, s, top)};
    const Markup next = MarkupFactory::count({0, 0}, d);
    EXPECT_EQ(next.geometry, G(G::Count{{0, 0}, top}));
    EXPECT_EQ(next.measurement->display, QStringLiteral("2147483647"));
}
