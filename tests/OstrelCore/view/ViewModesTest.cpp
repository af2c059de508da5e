/*
 * Pins the names of the view mode enumerations and the equality of view commands. One template
 * runs the same strict name checks for each enumeration, while the commands are compared through a
 * table of pairs.
 */
#include <gtest/gtest.h>

#include "view/PageLayoutMode.h"
#include "view/SplitMode.h"
#include "view/TileMode.h"
#include "view/ViewCommand.h"

#include <cmath>
#include <limits>

using namespace ostrel;

namespace {

// Expects the names in case order. The altered spellings can fail to match only because each name
// passed in contains a lower-case letter, so that toUpper really changes it.
template <class E>
void expectRoundTripAndStrictNames(std::initializer_list<const char*> expectedNames) {
    const auto cases = allCases<E>();
    // Keeps cases[i] within range. A failure here leaves only this helper; the calling test
    // carries on with the next enumeration.
    ASSERT_EQ(cases.size(), expectedNames.size());
    std::size_t i = 0;
    for (const char* expected : expectedNames) {
        EXPECT_EQ(name(cases[i]), QString::fromUtf8(expected));
        EXPECT_EQ(fromName<E>(QString::fromUtf8(expected)), cases[i]);
        EXPECT_EQ(fromName<E>(QString::fromUtf8(expected).toUpper()), std::nullopt) << expected;
        EXPECT_EQ(fromName<E>(QString::fromUtf8(expected) + QLatin1Char(' ')), std::nullopt) << expected;
        ++i;
    }
    // Null and empty strings are distinct states in Qt, so both are tried.
    EXPECT_EQ(fromName<E>(QString()), std::nullopt);
    EXPECT_EQ(fromName<E>(QStringLiteral("")), std::nullopt);
}

} // namespace

TEST(ViewModes, NamesInCaseOrderMatchedExactly) {
    expectRoundTripAndStrictNames<PageLayoutMode>({"single", "continuous", "twoUp"});
    expectRoundTripAndStrictNames<SplitMode>({"none", "vertical", "horizontal"});
    expectRoundTripAndStrictNames<TileMode>({"none", "vertical", "horizontal", "grid", "cascade"});
    EXPECT_EQ(fromName<PageLayoutMode>(QStringLiteral("twoup")), std::nullopt);
    EXPECT_EQ(fromName<TileMode>(QStringLiteral("Grid")), std::nullopt);
}

TEST(ViewCommand, EqualOnlyForTheSameCaseWithEqualFields) {
    using V = ViewCommand;
    // NaN is unequal to itself, so two SetZoom commands holding it must differ: fields are
    // compared by value, not bit by bit.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        ViewCommand a;
        ViewCommand b;
        bool equal;
    };
    // The case counts as much as the fields: Reveal and ZoomTo differ with the same page and
    // rectangle, and ActualSize is not SetZoom at 1.0.
    const Case cases[] = {
        {V::SetZoom{2.0}, V::SetZoom{2.0}, true},
        {V::SetZoom{2.0}, V::SetZoom{2.5}, false},
        {V::SetZoom{nan}, V::SetZoom{nan}, false},
        {V::GoToPage{3}, V::GoToPage{3}, true},
        {V::GoToPage{3}, V::GoToPage{4}, false},
        {V::Reveal{1, {1, 2, 3, 4}}, V::Reveal{1, {1, 2, 3, 4}}, true},
        {V::Reveal{1, {1, 2, 3, 4}}, V::Reveal{1, {1, 2, 3, 5}}, false},
        {V::Reveal{1, {1, 2, 3, 4}}, V::ZoomTo{1, {1, 2, 3, 4}}, false},
        {V::ZoomInAt{0, {5, 6}}, V::ZoomInAt{0, {5, 6}}, true},
        {V::ZoomInAt{0, {5, 6}}, V::ZoomInAt{1, {5, 6}}, false},
        {V::Restore{2, 1.5, true}, V::Restore{2, 1.5, true}, true},
        {V::Restore{2, 1.5, true}, V::Restore{2, 1.5, false}, false},
        {V::Restore{2, 1.5, false}, V::Restore{2, 1.25, false}, false},
        {V::ZoomIn{}, V::ZoomIn{}, true},
        {V::ZoomIn{}, V::ZoomOut{}, false},
        {V::FitPage{}, V::FitWidth{}, false},
        {V::ActualSize{}, V::SetZoom{1.0}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << "case " << i;
        // Swapped operands must give the same answer.
        EXPECT_EQ(cases[i].b == cases[i].a, cases[i].equal) << "case " << i;
    }
    // Fails when an alternative is added or removed, a reminder to look at the table again.
    EXPECT_EQ(std::variant_size_v<ViewCommand::Value>, 11u);
}
