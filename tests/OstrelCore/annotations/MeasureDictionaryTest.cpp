/*
 * Checks how a page scale becomes the conversion factors and unit texts of a MeasureDictionary.
 * The factors are reciprocals of the points per unit, squared for areas, and the texts follow from
 * the unit alone. Zero and negative scales are covered as edge cases.
 */
#include <gtest/gtest.h>

#include "annotations/MeasureDictionary.h"

using namespace ostrel;

namespace {

PageScale scale(double pointsPerUnit, LinearUnit unit, const QString& label) {
    PageScale s;
    s.pointsPerUnit = pointsPerUnit;
    s.unit = unit;
    s.label = label;
    return s;
}

} // namespace

TEST(MeasureDictionary, FromScaleTakesLabelConversionsAndUnitTexts) {
    const MeasureDictionary foot(scale(18, LinearUnit::foot, QStringLiteral("1/4\" = 1'-0\"")));
    EXPECT_EQ(foot.scaleRatio, QStringLiteral("1/4\" = 1'-0\""));
    // With 18 points to the foot, one point is 1/18 ft and one square point is 1/324 SF. The
    // comparison is exact, so squaring an already rounded 1/18 could miss the expected area by the
    // last bit.
    EXPECT_EQ(foot.distanceConversion, 1.0 / 18);
    EXPECT_EQ(foot.areaConversion, 1.0 / (18.0 * 18.0));
    EXPECT_EQ(foot.distanceUnit, QStringLiteral("ft"));
    EXPECT_EQ(foot.areaUnit, QStringLiteral("SF"));

    struct Case {
        LinearUnit unit;
        const char* length;
        const char* area;
    };
    for (const Case& c : {Case{LinearUnit::inch, "in", "sq in"}, Case{LinearUnit::foot, "ft", "SF"},
                          Case{LinearUnit::millimeter, "mm", "sq mm"}, Case{LinearUnit::centimeter, "cm", "sq cm"},
                          Case{LinearUnit::meter, "m", "sq m"}}) {
        const MeasureDictionary m(scale(2, c.unit, QString()));
        EXPECT_EQ(m.distanceUnit, QString::fromLatin1(c.length));
        EXPECT_EQ(m.areaUnit, QString::fromLatin1(c.area));
    }
}

// A zero scale gives factors of 1 instead of dividing by zero. With -4 the length factor keeps its
// sign, 1 / -4 = -0.25, while squaring removes it from the area: 1 / 16.
TEST(MeasureDictionary, ZeroScaleGivesUnitConversionsAndNegativeIsKept) {
    const MeasureDictionary zero(scale(0, LinearUnit::meter, QStringLiteral("none")));
    EXPECT_EQ(zero.distanceConversion, 1.0);
    EXPECT_EQ(zero.areaConversion, 1.0);
    const MeasureDictionary negative(scale(-4, LinearUnit::meter, QString()));
    EXPECT_EQ(negative.distanceConversion, -0.25);
    EXPECT_EQ(negative.areaConversion, 1.0 / 16);
}
