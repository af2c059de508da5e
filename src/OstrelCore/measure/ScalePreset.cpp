/*
 * Builds the lists of standard scales by running their conventional texts through ScaleParser, so
 * a preset and the same text typed by hand get the same points per unit and display style. The
 * three family lists are function-local statics that all() joins into a fourth, and grouped()
 * sorts that list back into named groups. The lists are returned by reference and live until the
 * program ends.
 */
#include "measure/ScalePreset.h"

#include "measure/ScaleParser.h"

#include <algorithm>
#include <initializer_list>
#include <variant>

namespace ostrel {

namespace {

QList<ScalePreset> makePresets(const QString& group, std::initializer_list<const char*> texts) {
    QList<ScalePreset> presets;
    for (const char* text : texts) {
        const QString label = QString::fromUtf8(text);
        // Every preset text parses; a failure here is a broken table.
        PageScale scale = std::get<PageScale>(ScaleParser::parse(label));
        // The parser returns a custom scale with a label of its own making; both are replaced so
        // that the scale's label equals the preset's id and its origin is recorded as the menu.
        scale.label = label;
        scale.source = ScaleSource::preset;
        presets.append(ScalePreset{label, group, label, scale});
    }
    return presets;
}

} // namespace

const QList<ScalePreset>& ScalePreset::architectural() {
    // Raw strings keep the inch marks readable. The parser turns 1 1/2" = 1'-0" into 1.5 * 72 =
    // 108 points per foot.
    static const QList<ScalePreset> presets = makePresets(
        QStringLiteral("Architectural"),
        {R"(1/16" = 1'-0")", R"(3/32" = 1'-0")", R"(1/8" = 1'-0")", R"(3/16" = 1'-0")", R"(1/4" = 1'-0")",
         R"(3/8" = 1'-0")", R"(1/2" = 1'-0")", R"(3/4" = 1'-0")", R"(1" = 1'-0")", R"(1 1/2" = 1'-0")",
         R"(3" = 1'-0")"});
    return presets;
}

const QList<ScalePreset>& ScalePreset::engineering() {
    static const QList<ScalePreset> presets =
        makePresets(QStringLiteral("Engineering"), {R"(1" = 10')", R"(1" = 20')", R"(1" = 30')", R"(1" = 40')",
                                                    R"(1" = 50')", R"(1" = 60')", R"(1" = 100')"});
    return presets;
}

const QList<ScalePreset>& ScalePreset::metric() {
    static const QList<ScalePreset> presets = makePresets(
        QStringLiteral("Metric"), {"1:10", "1:20", "1:50", "1:100", "1:200", "1:500", "1:1000"});
    return presets;
}

const QList<ScalePreset>& ScalePreset::all() {
    static const QList<ScalePreset> presets = architectural() + engineering() + metric();
    return presets;
}

QList<std::pair<QString, QList<ScalePreset>>> ScalePreset::grouped() {
    QList<std::pair<QString, QList<ScalePreset>>> groups;
    for (const ScalePreset& preset : all()) {
        // Searching the groups found so far, rather than sorting, keeps both the order of the
        // groups and the order of presets inside them.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& group) { return group.first == preset.group; });
        if (it == groups.end()) {
            groups.append({preset.group, {preset}});
        } else {
            it->second.append(preset);
        }
    }
    return groups;
}

} // namespace ostrel
