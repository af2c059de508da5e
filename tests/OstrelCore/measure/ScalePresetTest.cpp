/*
 * Pins the built-in scale presets to literal tables and checks that they agree with the scale
 * parser. The first test compares each preset list with its table through expectTable, and the
 * second checks that grouping keeps the lists and their order. The last one parses typed variants
 * of preset texts and expects the same scale values as the preset, so choosing a preset and typing
 * it cannot drift apart.
 */
#include <gtest/gtest.h>

#include "measure/ScaleParser.h"
#include "measure/ScalePreset.h"

#include "PageScalePrinter.h"

#include <algorithm>

using namespace ostrel;

namespace {

// The text serves as the expected id, label and scale label alike, so one string per row is
// enough.
struct PresetRow {
    const char* text;
    double pointsPerUnit;
};

// Points per foot, the paper inches times 72: 3/32" is 0.09375 * 72 = 6.75.
const PresetRow architecturalRows[] = {
    {"1/16\" = 1'-0\"", 4.5}, {"3/32\" = 1'-0\"", 6.75}, {"1/8\" = 1'-0\"", 9},   {"3/16\" = 1'-0\"", 13.5},
    {"1/4\" = 1'-0\"", 18},   {"3/8\" = 1'-0\"", 27},    {"1/2\" = 1'-0\"", 36},  {"3/4\" = 1'-0\"", 54},
    {"1\" = 1'-0\"", 72},     {"1 1/2\" = 1'-0\"", 108}, {"3\" = 1'-0\"", 216},
};
// Also points per foot, 72 divided by the feet: 1" = 50' gives 72 / 50 = 1.44.
const PresetRow engineeringRows[] = {
    {"1\" = 10'", 7.2}, {"1\" = 20'", 3.6}, {"1\" = 30'", 2.4},   {"1\" = 40'", 1.8},
    {"1\" = 50'", 1.44}, {"1\" = 60'", 1.2}, {"1\" = 100'", 0.72},
};
// Points per meter: 1:10 gives 72 / (10 * 0.0254) = 283.46...
const PresetRow metricRows[] = {
    {"1:10", 283.46456692913387}, {"1:20", 141.73228346456693}, {"1:50", 56.69291338582677},
    {"1:100", 28.346456692913385}, {"1:200", 14.173228346456693}, {"1:500", 5.669291338582678},
    {"1:1000", 2.834645669291339},
};

// N is deduced from the table, so the size check follows when rows are added. It has to be fatal,
// because the loop indexes presets by row number.
template <std::size_t N>
void expectTable(const QList<ScalePreset>& presets, const char* group, const PresetRow (&rows)[N], LinearUnit unit,
                 LengthDisplay length) {
    ASSERT_EQ(presets.size(), qsizetype(N));
    for (std::size_t i = 0; i < N; ++i) {
        const QString text = QString::fromUtf8(rows[i].text);
        SCOPED_TRACE(rows[i].text);
        const ScalePreset& preset = presets[qsizetype(i)];
        EXPECT_EQ(preset.id, text);
        EXPECT_EQ(preset.label, text);
        EXPECT_EQ(preset.group, QString::fromUtf8(group));
        // The outer parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        EXPECT_EQ(preset.scale, (PageScale{rows[i].pointsPerUnit, unit, DisplayStyle(length, 2, 16), text,
                                           ScaleSource::preset}));
    }
}

} // namespace

TEST(ScalePreset, TablesHoldTheStandardScalesWithExactValues) {
    expectTable(ScalePreset::architectural(), "Architectural", architecturalRows, LinearUnit::foot,
                LengthDisplay::feetInches);
    expectTable(ScalePreset::engineering(), "Engineering", engineeringRows, LinearUnit::foot, LengthDisplay::decimal);
    expectTable(ScalePreset::metric(), "Metric", metricRows, LinearUnit::meter, LengthDisplay::decimal);
    // QList's + appends, so this also fixes the order of the combined list.
    EXPECT_EQ(ScalePreset::all(), ScalePreset::architectural() + ScalePreset::engineering() + ScalePreset::metric());
}

TEST(ScalePreset, GroupedKeepsTheOrderOfAll) {
    const auto groups = ScalePreset::grouped();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].first, QStringLiteral("Architectural"));
    EXPECT_EQ(groups[1].first, QStringLiteral("Engineering"));
    EXPECT_EQ(groups[2].first, QStringLiteral("Metric"));
    EXPECT_EQ(groups[0].second, ScalePreset::architectural());
    EXPECT_EQ(groups[1].second, ScalePreset::engineering());
    EXPECT_EQ(groups[2].second, ScalePreset::metric());
}

TEST(ScalePreset, TypedScaleTextsGiveThePresetScale) {
    struct Case {
        const char* typed;
        const char* preset;
    };
    // Several spellings may reach one preset: 0.09375" is 3/32", and both give 6.75 points per
    // foot.
    const Case cases[] = {
        {"1/4″ = 1′-0″", "1/4\" = 1'-0\""},  {"1/4“=1’", "1/4\" = 1'-0\""},
        {"1 1/2 in = 1 ft", "1 1/2\" = 1'-0\""}, {"0.09375\" = 1'", "3/32\" = 1'-0\""},
        {"1″ = 100 feet", "1\" = 100'"},      {"1 inch = 30 ft", "1\" = 30'"},
        {" 1 : 500 ", "1:500"},               {" 1 : 10.0 ", "1:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const ScaleParseResult result = ScaleParser::parse(QString::fromUtf8(c.typed));
        ASSERT_TRUE(std::holds_alternative<PageScale>(result));
        PageScale scale = std::get<PageScale>(result);
        // The iterators come from separate calls to all() and are used afterwards, which relies on
        // all() returning one lasting list.
        const auto preset = std::find_if(ScalePreset::all().begin(), ScalePreset::all().end(),
                                         [&](const ScalePreset& p) { return p.id == QString::fromUtf8(c.preset); });
        ASSERT_NE(preset, ScalePreset::all().end());
        // A typed scale has its own label and the custom source. Both are overwritten so that the
        // comparison rests on factor, unit and display.
        scale.label = preset->scale.label;
        scale.source = ScaleSource::preset;
        EXPECT_EQ(scale, preset->scale);
    }
}
