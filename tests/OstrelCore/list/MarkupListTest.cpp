/*
 * Checks how MarkupList filters, searches and sorts markups. Most tests build sample markups with
 * small numbered ids, change the fields that matter, pass them through the rows helper and compare
 * the resulting id numbers with a literal list. The sample markups otherwise share their field
 * values, so ties are common and the fallback order by id text decides many of the expected lists.
 * No state is kept between tests.
 */
#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"
#include "list/MarkupList.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

using namespace ostrel;

namespace {

// Ids whose texts order by n: "00000000-0000-4000-8000-0000000000nn".
QUuid idNumber(int n) {
    // Padding to twelve digits makes text order follow number order: 2 gives ...000000000002 and
    // 10 gives ...000000000010, whereas unpadded "10" would sort before "2".
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// A negative idNo keeps the sample's own id, for tests that assign a full id themselves.
Markup markup(int idNo, MarkupKind kind = MarkupKind::rectangle) {
    Markup m = samples::sampleMarkup(kind);
    m.id = idNo >= 0 ? idNumber(idNo) : m.id;
    return m;
}

// The last two digits of each id, in list order.
QList<int> idNumbers(const QList<Markup>& list) {
    QList<int> out;
    for (const Markup& m : list) {
        // Two digits are enough for ids 0 to 99; a larger id number would be cut, so 101 would
        // read back as 1.
        out.append(m.id.toString(QUuid::WithoutBraces).right(2).toInt());
    }
    return out;
}

QList<Markup> rows(const QList<Markup>& markups, const MarkupFilter& filter, MarkupSortKey key, bool ascending = true) {
    return MarkupList::rows(markups, filter, MarkupSort{key, ascending});
}

// The same number serves as page quantity and world value, and the value counts as calibrated when
// a unit is given. The display text is the same whatever the number, so an order by measurement
// can't come from the text.
MeasurementValue measured(MeasurementKind kind, double world, std::optional<LinearUnit> unit = std::nullopt) {
    return MeasurementValue{kind, world, world, unit, unit.has_value(), QStringLiteral("m")};
}

} // namespace

TEST(MarkupList, FilterConditionsCombine) {
    // id = 10 * page + 2 * (kind is pen) + (status accepted), over pages 0 and 1.
    QList<Markup> all;
    for (int page : {0, 1}) {
        for (MarkupKind kind : {MarkupKind::rectangle, MarkupKind::pen}) {
            for (MarkupStatus status : {MarkupStatus::none, MarkupStatus::accepted}) {
                // The id spells out the properties: an accepted pen on page 1 is 10 + 2 + 1 = 13.
                // The expected lists below can be checked by reading the digits.
                Markup m = markup(10 * page + (kind == MarkupKind::pen ? 2 : 0) + (status == MarkupStatus::accepted ? 1 : 0), kind);
                m.pageIndex = page;
                m.status = status;
                all.append(m);
            }
        }
    }
    // The filter's fields are search text, kinds, statuses and page, in that order. An empty field
    // sets no condition, values within one list are alternatives, and different fields must hold
    // together. Page 0 is a real condition, distinct from an unset page: {{}, {}, {}, 0} keeps ids
    // 0 to 3.
    struct Case {
        MarkupFilter filter;
        QList<int> expected;
    };
    const Case cases[] = {
        {{}, {0, 1, 2, 3, 10, 11, 12, 13}},
        {{{}, {}, {}, 0}, {0, 1, 2, 3}},
        {{{}, {MarkupKind::pen}, {}, {}}, {2, 3, 12, 13}},
        {{{}, {}, {MarkupStatus::accepted}, {}}, {1, 3, 11, 13}},
        {{{}, {MarkupKind::pen}, {MarkupStatus::accepted}, 0}, {3}},
        {{{}, {MarkupKind::pen, MarkupKind::rectangle}, {MarkupStatus::none}, 1}, {10, 12}},
        {{{}, {MarkupKind::area}, {}, {}}, {}},
        {{{}, {}, {}, 7}, {}},
        {{QStringLiteral("pen"), {}, {MarkupStatus::none}, {}}, {2, 12}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(idNumbers(rows(all, c.filter, MarkupSortKey::page)), c.expected);
        for (const Markup& m : all) {
            // The single-markup test must agree with the list: a markup matches exactly when its
            // id is among the expected rows.
            EXPECT_EQ(MarkupList::matches(m, c.filter), c.expected.contains(idNumbers({m}).front()));
        }
    }
}

TEST(MarkupList, SearchIgnoresCaseAndDiacriticsWithinEachField) {
    Markup cloud = markup(1, MarkupKind::cloud);
    Markup pen = markup(2, MarkupKind::pen);
    pen.comments = QString::fromUtf8("Check the cl\u00f6ud outline");
    // Page indexes start at 0 but the search sees the number one higher, so index 12 is found as
    // 13. The match is by substring, which is why "3" finds both this page and index 2.
    pen.pageIndex = 12;
    Markup door = markup(3, MarkupKind::rectangle);
    door.pageIndex = 2;
    door.subject = QStringLiteral("Door");
    door.comments = QString::fromUtf8("Frame \u00fcber E\u0301TAGE"); // decomposed accent
    door.status = MarkupStatus::accepted;
    Markup length = markup(4, MarkupKind::length);
    length.author = QStringLiteral("Zo\u00eb");
    const QList<Markup> all{cloud, pen, door, length};

    // Outer white space in the search is dropped, but inner white space counts. The fields behave
    // as if joined by line breaks: "door\nframe" runs from the subject into the comments, while
    // "door frame" and "doorframe" find nothing.
    struct Case {
        QString search;
        QList<int> expected;
    };
    const Case cases[] = {
        {QStringLiteral("  CLOUD \n"), {1, 2}},       // kind name, and comments with ö
        {QStringLiteral("3"), {2, 3}},                // pages 13 and 3
        {QStringLiteral("100.00 PT"), {4}},           // measurement text
        {QStringLiteral("accepted"), {3}},            // status label
        {QStringLiteral("none"), {1, 2, 4}},
        {QStringLiteral("door\nframe"), {3}},         // end of subject, start of comments
        {QStringLiteral("doorframe"), {}},
        {QStringLiteral("door frame"), {}},
        {QString::fromUtf8("\u00dcBER"), {3}},
        {QString::fromUtf8("\u00e9tage"), {3}},       // precomposed finds decomposed
        {QStringLiteral("zoe"), {4}},
        {QString::fromUtf8("zo\u00eb"), {4}},
        {QStringLiteral("etagex"), {}},
        {QStringLiteral(" \t\n"), {1, 2, 3, 4}},      // blank: no text condition
        {QString(), {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        EXPECT_EQ(idNumbers(rows(all, {c.search, {}, {}, {}}, MarkupSortKey::date)), c.expected);
    }
}

// Four markups at key levels 0 < 1 = 1 < 2, listed out of order, the tied pair
// against its id order: ascending gives 1 2 3 4, descending 4 2 3 1.
TEST(MarkupList, EverySortKeyInBothDirectionsWithTies) {
    using Set = std::function<void(Markup&, int level)>;
    // Builds a setter that writes values[level] into the chosen text field. The lambda captures by
    // copy because it outlives this call's parameters.
    const auto texts = [](std::function<QString&(Markup&)> field, QStringList values) {
        return Set([=](Markup& m, int level) { field(m) = values[level]; });
    };
    const MarkupKind kinds[] = {MarkupKind::area, MarkupKind::pen, MarkupKind::textBox};
    // These follow the alphabet of their labels, not the enum's order, in which rejected comes
    // before completed.
    const MarkupStatus statuses[] = {MarkupStatus::accepted, MarkupStatus::completed, MarkupStatus::rejected};
    struct Case {
        MarkupSortKey key;
        Set set;
    };
    const Case cases[] = {
        {MarkupSortKey::type, [&](Markup& m, int level) { m.kind = kinds[level]; }},
        {MarkupSortKey::page, [](Markup& m, int level) { m.pageIndex = level; }},
        // Folded, "émile" ties with "Emile" and sorts before "zoe".
        {MarkupSortKey::author,
         texts([](Markup& m) -> QString& { return m.author; }, {QStringLiteral("Bob"), QString::fromUtf8("\u00e9mile"), QStringLiteral("zoe")})},
        {MarkupSortKey::date, [](Markup& m, int level) { m.createdAt = samples::sampleDate(level + 1); }},
        {MarkupSortKey::subject,
         texts([](Markup& m) -> QString& { return m.subject; }, {QStringLiteral("alpha"), QStringLiteral("BRAVO"), QString::fromUtf8("\u00c7harlie")})},
        {MarkupSortKey::comments,
         texts([](Markup& m) -> QString& { return m.comments; }, {QString(), QStringLiteral("Note"), QString::fromUtf8("\u00fcnd")})},
        {MarkupSortKey::status, [&](Markup& m, int level) { m.status = statuses[level]; }},
        {MarkupSortKey::measurement,
         [](Markup& m, int level) {
             // Level 0 has no measurement and must sort below any number. 5 before 12.5 also tells
             // numeric order from text order, where "12.5" would come first.
             m.measurement = level == 0 ? std::nullopt : std::optional(measured(MeasurementKind::length, level == 1 ? 5 : 12.5));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(name(c.key).toStdString());
        // id 1 at level 0, ids 3 and 2 at level 1 (id 2's text differs in case or accent), id 4 at level 2.
        QList<Markup> all{markup(4), markup(3), markup(1), markup(2)};
        // Matches the list by position: id 4 gets level 2, id 3 level 1, id 1 level 0 and id 2
        // level 1.
        const int levels[] = {2, 1, 0, 1};
        for (int i = 0; i < 4; ++i) {
            c.set(all[i], levels[i]);
        }
        // Position 3 holds id 2. Its text now differs from id 3's only in case or accent, so the
        // two must still tie and fall back to id order.
        if (c.key == MarkupSortKey::author) {
            all[3].author = QStringLiteral("Emile");
        } else if (c.key == MarkupSortKey::subject) {
            all[3].subject = QStringLiteral("bravo");
        } else if (c.key == MarkupSortKey::comments) {
            all[3].comments = QStringLiteral("note");
        }
        // Sorting must leave the caller's list as it was, so a copy is kept to compare with
        // afterwards.
        const QList<Markup> before = all;
        EXPECT_EQ(idNumbers(rows(all, {}, c.key, true)), (QList<int>{1, 2, 3, 4}));
        // Descending reverses the key but not the id fallback: the tied pair stays 2, 3, so this
        // is not the ascending list read backwards.
        EXPECT_EQ(idNumbers(rows(all, {}, c.key, false)), (QList<int>{4, 2, 3, 1}));
        EXPECT_EQ(all, before);
    }
}

TEST(MarkupList, PageSortsByPageThenCreationThenIdText) {
    Markup a = markup(1), b = markup(2), c = markup(3), d = markup(4);
    a.pageIndex = 1;
    a.createdAt = samples::sampleDate(1);
    b.pageIndex = 0;
    b.createdAt = samples::sampleDate(9);
    c.pageIndex = 0;
    c.createdAt = samples::sampleDate(9);
    d.pageIndex = 0;
    d.createdAt = samples::sampleDate(2);
    d.modifiedAt = samples::sampleDate(28); // plays no part
    // Page 0 comes first: d was created on day 2, then b and c tie on day 9 and fall back to ids 2
    // and 3; a on page 1 is last. Descending reverses page and creation date alike, giving a, then
    // b and c, then d, with the tied ids still ascending.
    EXPECT_EQ(idNumbers(rows({c, a, d, b}, {}, MarkupSortKey::page)), (QList<int>{4, 2, 3, 1}));
    EXPECT_EQ(idNumbers(rows({c, a, d, b}, {}, MarkupSortKey::page, false)), (QList<int>{1, 2, 3, 4}));
}

TEST(MarkupList, StatusLabelsSortAlphabetically) {
    QList<Markup> all;
    // Ids number the statuses in enum order. By label they run accepted, cancelled, completed,
    // none, rejected, which gives 2, 5, 4, 1, 3.
    int n = 0;
    for (MarkupStatus s : allCases<MarkupStatus>()) {
        Markup m = markup(++n);
        m.status = s;
        all.append(m);
    }
    // none 1, accepted 2, rejected 3, completed 4, cancelled 5
    EXPECT_EQ(idNumbers(rows(all, {}, MarkupSortKey::status)), (QList<int>{2, 5, 4, 1, 3}));
}

TEST(MarkupList, MeasurementOrdersByBareWorldValue) {
    Markup none = markup(1, MarkupKind::rectangle);
    none.measurement.reset();
    Markup count = markup(2, MarkupKind::count);
    count.measurement = MeasurementValue{MeasurementKind::count, 5, 5, std::nullopt, true, QStringLiteral("5")};
    Markup length = markup(3, MarkupKind::length);
    length.measurement = measured(MeasurementKind::length, 12.5, LinearUnit::foot);
    Markup area = markup(4, MarkupKind::area);
    area.measurement = measured(MeasurementKind::area, 3.2, LinearUnit::meter);
    Markup lowest = markup(5, MarkupKind::length);
    lowest.measurement = measured(MeasurementKind::length, -1e300);
    // Units and kinds are not converted or grouped: 3.2 in square metres sorts below a count of 5,
    // which sorts below 12.5 feet. The markup without a measurement comes before even -1e300, and
    // so goes last when descending.
    const QList<Markup> all{length, count, none, area, lowest};
    EXPECT_EQ(idNumbers(rows(all, {}, MarkupSortKey::measurement)), (QList<int>{1, 5, 4, 2, 3}));
    EXPECT_EQ(idNumbers(rows(all, {}, MarkupSortKey::measurement, false)), (QList<int>{3, 2, 4, 5, 1}));
}

// A NaN value counts as no measurement, so every input order gives one result.
TEST(MarkupList, NaNMeasurementKeepsAConsistentOrder) {
    // NaN compares false with every number, so a plain less-than would make it tie with both -1
    // and 1 and break the consistent order a sort relies on.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QList<Markup> all;
    const std::optional<double> values[] = {nan, std::nullopt, 1.0, -1.0, nan, 0.0};
    for (int i = 0; i < 6; ++i) {
        Markup m = markup(i + 1, MarkupKind::length);
        // Tests whether a value is present, not whether it is non-zero, so 0.0 and NaN both become
        // measurements.
        m.measurement = values[i] ? std::optional(measured(MeasurementKind::length, *values[i])) : std::nullopt;
        all.append(m);
    }
    // Must start in ascending order, since next_permutation stops after the last arrangement; from
    // here it visits all 720. ASSERT ends the test at the first bad one instead of reporting
    // hundreds.
    std::vector<int> order{0, 1, 2, 3, 4, 5};
    do {
        QList<Markup> input;
        for (int i : order) {
            input.append(all[i]);
        }
        ASSERT_EQ(idNumbers(rows(input, {}, MarkupSortKey::measurement)), (QList<int>{1, 2, 5, 4, 6, 3}));
        ASSERT_EQ(idNumbers(rows(input, {}, MarkupSortKey::measurement, false)), (QList<int>{3, 6, 4, 1, 2, 5}));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(MarkupList, TiesFallBackToIdTextNotUuidOrder) {
    // QUuid's operator< ranks the DCE variant (8...) before the Microsoft one (C...);
    // the texts order 0... before F... .
    Markup low = markup(-1);
    low.id = QUuid(QStringLiteral("00000000-0000-0000-C000-000000000000"));
    Markup high = markup(-1);
    high.id = QUuid(QStringLiteral("FFFFFFFF-0000-4000-8000-000000000000"));
    Markup mid = markup(-1);
    mid.id = QUuid(QStringLiteral("0000000A-0000-4000-8000-000000000000")); // A after 9 in hex text
    Markup nine = markup(-1);
    nine.id = QUuid(QStringLiteral("00000009-FFFF-4000-8000-000000000000"));
    // Guards the premise: QUuid's own order puts high before low. If it agreed with text order,
    // the checks below could not tell the two apart.
    ASSERT_LT(high.id, low.id);
    for (bool ascending : {true, false}) {
        // The authors are equal, so the id text alone decides, and it runs upwards in both
        // directions: 00000000, 00000009, 0000000A, FFFFFFFF.
        const QList<Markup> sorted = rows({high, mid, low, nine}, {}, MarkupSortKey::author, ascending);
        QStringList texts;
        for (const Markup& m : sorted) {
            texts.append(m.id.toString(QUuid::WithoutBraces).toUpper());
        }
        QStringList expected = texts;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(sorted.front().id, low.id);
    }
}
