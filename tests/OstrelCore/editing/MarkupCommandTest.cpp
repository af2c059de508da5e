#include <gtest/gtest.h>

#include "markup/MarkupSamples.h"

#include "editing/DocumentMarkupState.h"
#include "editing/MarkupCommand.h"

using namespace ostrel;
using namespace ostrel::samples;
using C = MarkupCommand;

namespace {

const Markup a = sampleMarkup(MarkupKind::rectangle);
const Markup b = sampleMarkup(MarkupKind::ellipse);
const Markup c = sampleMarkup(MarkupKind::line);
const Markup x = sampleMarkup(MarkupKind::arrow);

DocumentMarkupState abc() {
    return DocumentMarkupState{{a, b, c}, {}};
}

QList<QUuid> ids(const DocumentMarkupState& s) {
    QList<QUuid> result;
    for (const Markup& m : s.markups) {
        result.append(m.id);
    }
    return result;
}

PageScale metres(double pointsPerUnit) {
    PageScale scale;
    scale.pointsPerUnit = pointsPerUnit;
    scale.unit = LinearUnit::meter;
    return scale;
}

// Applies the command to a copy, then its inverse computed beforehand.
DocumentMarkupState roundTrip(const C& command, const DocumentMarkupState& before, DocumentMarkupState* after = nullptr) {
    const C inverse = command.inverted(before);
    DocumentMarkupState state = before;
    command.apply(state);
    if (after) {
        *after = state;
    }
    inverse.apply(state);
    return state;
}

} // namespace

TEST(MarkupCommandAdd, IndexDecidesThePosition) {
    const struct {
        std::optional<qsizetype> index;
        QList<QUuid> expected;
        qsizetype inverseIndex;
    } cases[] = {
        {std::nullopt, {a.id, b.id, c.id, x.id}, 3},
        {0, {x.id, a.id, b.id, c.id}, 0},
        {1, {a.id, x.id, b.id, c.id}, 1},
        {3, {a.id, b.id, c.id, x.id}, 3},
        {7, {a.id, b.id, c.id, x.id}, 7},
        {-1, {a.id, b.id, c.id, x.id}, -1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.index.value_or(-100));
        const C add = C::addMarkup(x, t.index);
        EXPECT_EQ(add.inverted(abc()), C::removeMarkup(x.id, x, t.inverseIndex));
        DocumentMarkupState after;
        EXPECT_EQ(roundTrip(add, abc(), &after), abc());
        EXPECT_EQ(ids(after), t.expected);
    }
}

TEST(MarkupCommandRemove, ByIndexOrElseByEveryMatchingId) {
    const auto removed = [](const DocumentMarkupState& s, const C& command) {
        DocumentMarkupState copy = s;
        command.apply(copy);
        return ids(copy);
    };
    EXPECT_EQ(removed(abc(), C::removeMarkup(b.id, b, 1)), (QList<QUuid>{a.id, c.id}));
    // The markup moved: found by id.
    EXPECT_EQ(removed(abc(), C::removeMarkup(c.id, c, 0)), (QList<QUuid>{a.id, b.id}));
    EXPECT_EQ(removed(abc(), C::removeMarkup(c.id, c, 99)), (QList<QUuid>{a.id, b.id}));
    EXPECT_EQ(removed(abc(), C::removeMarkup(x.id, x, 1)), ids(abc()));

    const DocumentMarkupState twins{{a, b, a, c}, {}};
    // The index names one of the two: only that one goes.
    EXPECT_EQ(removed(twins, C::removeMarkup(a.id, a, 2)), (QList<QUuid>{a.id, b.id, c.id}));
    // A stale index: both go.
    EXPECT_EQ(removed(twins, C::removeMarkup(a.id, a, 1)), (QList<QUuid>{b.id, c.id}));
}

TEST(MarkupCommandRemove, InverseForConsistentInputReaddsTheSnapshot) {
    EXPECT_EQ(C::removeMarkup(b.id, b, 1).inverted(abc()), C::addMarkup(b, 1));
    EXPECT_EQ(roundTrip(C::removeMarkup(b.id, b, 1), abc()), abc());
}

// The inverse comes from the state, so a stale index or a stale snapshot
// still undoes to exactly the former list.
TEST(MarkupCommandRemove, InverseIsBuiltFromTheState) {
    // Stale index: c is at 2, not 0.
    const C stale = C::removeMarkup(c.id, c, 0);
    EXPECT_EQ(stale.inverted(abc()), C::addMarkup(c, 2));
    EXPECT_EQ(roundTrip(stale, abc()), abc());

    // Stale snapshot: the markup in the document has changed since.
    Markup edited = b;
    edited.comments = QStringLiteral("checked");
    const DocumentMarkupState withEdit{{a, edited, c}, {}};
    EXPECT_EQ(C::removeMarkup(b.id, b, 1).inverted(withEdit), C::addMarkup(edited, 1));
    EXPECT_EQ(roundTrip(C::removeMarkup(b.id, b, 1), withEdit), withEdit);

    // Two markups share the id and both are removed: both come back in place.
    Markup twin = a;
    twin.comments = QStringLiteral("twin");
    const DocumentMarkupState twins{{a, b, twin, c}, {}};
    const C both = C::removeMarkup(a.id, a, 3);
    EXPECT_EQ(both.inverted(twins), C::group({C::addMarkup(a, 0), C::addMarkup(twin, 2)}));
    EXPECT_EQ(roundTrip(both, twins), twins);

    // Nothing to remove: nothing to restore.
    EXPECT_EQ(C::removeMarkup(x.id, x, 1).inverted(abc()), C::group({}));
    EXPECT_EQ(roundTrip(C::removeMarkup(x.id, x, 1), abc()), abc());
}

TEST(MarkupCommandReplace, PutsAfterInPlaceOfTheFirstMatch) {
    Markup moved = b;
    moved.geometry = MarkupGeometry::Ellipse{{0, 0, 5, 5}};
    const C replace = C::replaceMarkup(b, moved);
    EXPECT_EQ(replace.inverted(abc()), C::replaceMarkup(moved, b));
    DocumentMarkupState after;
    EXPECT_EQ(roundTrip(replace, abc(), &after), abc());
    EXPECT_EQ(after, (DocumentMarkupState{{a, moved, c}, {}}));

    Markup twin = b;
    twin.comments = QStringLiteral("twin");
    DocumentMarkupState twins{{b, twin}, {}};
    replace.apply(twins);
    EXPECT_EQ(twins, (DocumentMarkupState{{moved, twin}, {}}));

    // "before" is not consulted, and a missing id changes nothing.
    DocumentMarkupState state = abc();
    C::replaceMarkup(a, moved).apply(state);
    EXPECT_EQ(state.markups[1], moved);
    state = abc();
    C::replaceMarkup(x, x).apply(state);
    EXPECT_EQ(state, abc());
}

TEST(MarkupCommandSetScale, RemeasuresOnlyItsPage) {
    Markup onPage2 = sampleMarkup(MarkupKind::length, 2);
    Markup areaOnPage2 = sampleMarkup(MarkupKind::area, 2);
    areaOnPage2.id = QUuid::createUuid();
    // Deliberately stale, to show that other pages are left alone.
    Markup onPage0 = sampleMarkup(MarkupKind::length, 0);
    onPage0.id = QUuid::createUuid();
    onPage0.measurement->display = QStringLiteral("stale");

    DocumentMarkupState before{{onPage2, onPage0, areaOnPage2}, {{0, metres(1)}, {2, metres(10)}}};
    before.remeasure(QSet<int>{2});
    ASSERT_EQ(before.markups[0].measurement->display, QStringLiteral("10.00 m"));
    ASSERT_EQ(before.markups[1].measurement->display, QStringLiteral("stale"));

    // Removing the scale makes page 2 uncalibrated.
    const C remove = C::setScale(2, std::nullopt);
    EXPECT_EQ(remove.inverted(before), C::setScale(2, metres(10)));
    DocumentMarkupState after;
    EXPECT_EQ(roundTrip(remove, before, &after), before);
    EXPECT_FALSE(after.scale(2));
    EXPECT_EQ(after.scale(0), metres(1));
    EXPECT_EQ(after.markups[0].measurement,
              (MeasurementValue{MeasurementKind::length, 100, 100, std::nullopt, false, QStringLiteral("100.00 pt")}));
    EXPECT_FALSE(after.markups[2].measurement->isCalibrated);
    EXPECT_EQ(after.markups[1], before.markups[1]);

    // Replacing it remeasures in the new scale.
    const C replace = C::setScale(2, metres(20));
    EXPECT_EQ(roundTrip(replace, before, &after), before);
    EXPECT_EQ(after.markups[0].measurement->display, QStringLiteral("5.00 m"));
    EXPECT_EQ(after.markups[2].measurement->display, QStringLiteral("0.50 sq m"));
    EXPECT_EQ(after.markups[1], before.markups[1]);

    // A page without a scale gets one; its inverse removes it again.
    const C add = C::setScale(5, metres(4));
    EXPECT_EQ(add.inverted(before), C::setScale(5, std::nullopt));
    EXPECT_EQ(roundTrip(add, before, &after), before);
    EXPECT_EQ(after.scale(5), metres(4));
    EXPECT_EQ(after.markups, before.markups);
}

TEST(MarkupCommandGroup, DeletingTwoRestoresTheFormerOrder) {
    const C del = C::group({C::removeMarkup(b.id, b, 1), C::removeMarkup(a.id, a, 0)});
    EXPECT_EQ(del.inverted(abc()), C::group({C::addMarkup(a, 0), C::addMarkup(b, 1)}));
    DocumentMarkupState after;
    EXPECT_EQ(roundTrip(del, abc(), &after), abc());
    EXPECT_EQ(ids(after), QList<QUuid>{c.id});
}

// Each inverse is computed against the state its own command will meet.
TEST(MarkupCommandGroup, InversesSeeTheAdvancingState) {
    Markup x2 = x;
    x2.comments = QStringLiteral("second");
    const C addThenEdit = C::group({C::addMarkup(x, 1), C::replaceMarkup(x, x2), C::removeMarkup(c.id, c, 3)});
    EXPECT_EQ(addThenEdit.inverted(abc()),
              C::group({C::addMarkup(c, 3), C::replaceMarkup(x2, x), C::removeMarkup(x.id, x, 1)}));
    DocumentMarkupState after;
    EXPECT_EQ(roundTrip(addThenEdit, abc(), &after), abc());
    EXPECT_EQ(after.markups, (QList<Markup>{a, x2, b}));

    // The second scale change must restore the first one's scale, not the original.
    const C twoScales = C::group({C::setScale(0, metres(1)), C::setScale(0, metres(2))});
    EXPECT_EQ(twoScales.inverted(abc()), C::group({C::setScale(0, metres(1)), C::setScale(0, std::nullopt)}));
    EXPECT_EQ(roundTrip(twoScales, abc()), abc());

    // Nested groups.
    const C nested = C::group({C::group({C::removeMarkup(a.id, a, 0)}), C::removeMarkup(b.id, b, 0)});
    EXPECT_EQ(nested.inverted(abc()), C::group({C::addMarkup(b, 0), C::group({C::addMarkup(a, 0)})}));
    EXPECT_EQ(roundTrip(nested, abc()), abc());

    // An empty group changes nothing.
    EXPECT_EQ(roundTrip(C::group({}), abc(), &after), abc());
    EXPECT_EQ(after, abc());
}

// A group of replacements (a style edit) inverts in reverse order without stepping through the
// markups; the inverse must still undo twin ids, one markup replaced twice and an id changed.
TEST(MarkupCommandGroup, ReplacementsInvertInReverseOrder) {
    Markup b1 = b;
    b1.style.stroke = RGBA{0, 0, 1, 1};
    Markup b2 = b1;
    b2.style.lineWidth = 7;
    Markup renamed = c;
    renamed.id = x.id;
    Markup bTwin = b;
    bTwin.comments = QStringLiteral("twin");
    const DocumentMarkupState twins{{a, b, bTwin, c}, {}};
    const C edit = C::group({C::replaceMarkup(b, b1), C::replaceMarkup(c, renamed), C::replaceMarkup(b1, b2)});
    EXPECT_EQ(edit.inverted(twins),
              C::group({C::replaceMarkup(b2, b1), C::replaceMarkup(renamed, c), C::replaceMarkup(b1, b)}));
    DocumentMarkupState after;
    EXPECT_EQ(roundTrip(edit, twins, &after), twins);
    EXPECT_EQ(after.markups, (QList<Markup>{a, b2, bTwin, c}));

    // Mixed with a command whose inverse reads the markups, the group still steps through them.
    const C mixed = C::group({C::replaceMarkup(b, b1), C::removeMarkup(b.id, b1, 1)});
    EXPECT_EQ(mixed.inverted(abc()), C::group({C::addMarkup(b1, 1), C::replaceMarkup(b1, b)}));
    EXPECT_EQ(roundTrip(mixed, abc()), abc());
}

TEST(MarkupCommand, ActionNames) {
    const struct {
        C command;
        const char* name;
    } cases[] = {
        {C::addMarkup(a), "Add Rectangle"},
        {C::addMarkup(sampleMarkup(MarkupKind::textBox), 0), "Add Text Box"},
        {C::removeMarkup(x.id, b, 0), "Delete Ellipse"},
        {C::replaceMarkup(c, a), "Edit Line"},
        {C::setScale(0, std::nullopt), "Set Scale"},
        {C::group({}), "Delete Markup"},
        {C::group({C::removeMarkup(a.id, a, 0), C::removeMarkup(b.id, b, 0)}), "Delete Markup"},
        {C::group({C::removeMarkup(a.id, a, 0), C::replaceMarkup(b, b)}), "Edit Markups"},
        {C::group({C::group({C::removeMarkup(a.id, a, 0)})}), "Edit Markups"},
        {C::group({C::addMarkup(a)}), "Edit Markups"},
    };
    for (const auto& t : cases) {
        EXPECT_EQ(t.command.actionName(), QString::fromUtf8(t.name));
    }
}

TEST(MarkupCommand, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(C::addMarkup(a, 1), C::addMarkup(a, 1));
    EXPECT_NE(C::addMarkup(a, 1), C::addMarkup(a));
    EXPECT_NE(C::removeMarkup(a.id, a, 0), C::removeMarkup(a.id, b, 0));
    EXPECT_NE(C::group({C::addMarkup(a)}), C::group({C::addMarkup(a), C::addMarkup(a)}));
    EXPECT_NE(C::group({}), C::setScale(0, std::nullopt));
    EXPECT_NE(C::setScale(0, metres(1)), C::setScale(0, metres(2)));
}
