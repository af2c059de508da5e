/*
 * Pins the length units: their factors to inches, suffixes, stored names and conversions, plus the
 * names of two related enums. The unit table is walked in step with allLinearUnits, so a new or
 * reordered unit must be changed in both places. Names are checked in both directions because
 * reading is strict about spelling and case.
 */
#include <gtest/gtest.h>

#include "measure/LengthDisplay.h"
#include "measure/LinearUnit.h"
#include "measure/ScaleSource.h"

using namespace ostrel;

namespace {

struct UnitRow {
    LinearUnit unit;
    const char* name;
    double inchesPerUnit;
    const char* lengthSuffix;
    const char* areaSuffix;
};

// Row order must match allLinearUnits, since the test pairs the two by index. The area suffix is
// not derived from the length suffix: foot has "ft" but "SF".
const UnitRow unitRows[] = {
    {LinearUnit::inch, "inch", 1.0, "in", "sq in"},
    {LinearUnit::foot, "foot", 12.0, "ft", "SF"},
    {LinearUnit::millimeter, "millimeter", 0.03937007874015748, "mm", "sq mm"},
    {LinearUnit::centimeter, "centimeter", 0.39370078740157477, "cm", "sq cm"},
    {LinearUnit::meter, "meter", 39.37007874015748, "m", "sq m"},
};

} // namespace

TEST(LinearUnit, TableOfFactorsSuffixesAndNamesInDeclarationOrder) {
    // Stops the test on a size mismatch, which would otherwise let the loop read past the end of
    // unitRows.
    ASSERT_EQ(allLinearUnits.size(), std::size(unitRows));
    for (std::size_t i = 0; i < allLinearUnits.size(); ++i) {
        const UnitRow& row = unitRows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(allLinearUnits[i], row.unit);
        // Exact doubles: presets and parsed scales must compare equal bit for bit.
        EXPECT_EQ(inchesPerUnit(row.unit), row.inchesPerUnit);
        EXPECT_EQ(lengthSuffix(row.unit), QString::fromUtf8(row.lengthSuffix));
        EXPECT_EQ(areaSuffix(row.unit), QString::fromUtf8(row.areaSuffix));
        EXPECT_EQ(name(row.unit), QString::fromUtf8(row.name));
        EXPECT_EQ(fromName<LinearUnit>(QString::fromUtf8(row.name)), row.unit);
    }
}

TEST(LinearUnit, ConvertsThroughInches) {
    struct Case {
        double value;
        LinearUnit from;
        LinearUnit to;
        double expected;
    };
    // A value is multiplied by the source factor and divided by the target factor: 1 foot is 12
    // inches, and 12 inches / 0.03937... is 304.8 mm. Sign and zero pass through.
    const Case cases[] = {
        {1.0, LinearUnit::foot, LinearUnit::inch, 12.0},
        {12.0, LinearUnit::inch, LinearUnit::foot, 1.0},
        {1.0, LinearUnit::meter, LinearUnit::millimeter, 1000.0},
        {254.0, LinearUnit::millimeter, LinearUnit::inch, 10.0},
        {12.0, LinearUnit::inch, LinearUnit::millimeter, 304.8},
        {-3.0, LinearUnit::foot, LinearUnit::inch, -36.0},
        {0.0, LinearUnit::meter, LinearUnit::foot, 0.0},
        {2.5, LinearUnit::centimeter, LinearUnit::centimeter, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << name(c.from).toStdString() << " to "
                                        << name(c.to).toStdString());
        // Compared exactly, not within a tolerance, so reordering the multiplication and division
        // could fail a row by one last bit.
        EXPECT_EQ(convert(c.value, c.from, c.to), c.expected);
    }
}

TEST(EnumNames, OnlyExactCaseNamesRead) {
    EXPECT_EQ(fromName<LengthDisplay>(u"feetInches"), LengthDisplay::feetInches);
    EXPECT_EQ(fromName<LengthDisplay>(u"decimal"), LengthDisplay::decimal);
    EXPECT_EQ(name(LengthDisplay::feetInches), QStringLiteral("feetInches"));
    EXPECT_EQ(fromName<ScaleSource>(u"preset"), ScaleSource::preset);
    EXPECT_EQ(fromName<ScaleSource>(u"calibrated"), ScaleSource::calibrated);
    EXPECT_EQ(fromName<ScaleSource>(u"custom"), ScaleSource::custom);
    EXPECT_EQ(name(ScaleSource::calibrated), QStringLiteral("calibrated"));

    // Near misses that must be refused: another case, a plural, a suffix in place of a name, a
    // trailing space and empty text. Reading neither trims nor folds case.
    for (const char* text : {"Foot", "feet", "ft", "foot ", "", "meters"}) {
        EXPECT_FALSE(fromName<LinearUnit>(QString::fromUtf8(text))) << text;
    }
    EXPECT_FALSE(fromName<LengthDisplay>(u"FeetInches"));
    EXPECT_FALSE(fromName<ScaleSource>(u"Preset"));
}
