/*
 * Builds, edits, compares and serialises the look of a markup. Only the long constructor limits
 * opacity and cloud intensity; standard and fromJson start from a default style and assign its
 * fields, so their numbers go in unchanged. Bold and italic have no fields: they are read out of
 * the font name and changed by resolving a new name. toJson and fromJson share their keys and the
 * enum identifiers, so the two have to change together.
 */
#include "markup/MarkupStyle.h"

#include "markup/FontFace.h"
#include "support/CanonicalText.h"
#include "support/Json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace ostrel {

// NaN is tested first because std::max and std::min, with their arguments in this order, would
// pass it through. An opacity of 0 becomes 0.05 and one of 3 becomes 1; a cloud intensity of 5
// becomes 2. Line width and font size are stored as given.
MarkupStyle::MarkupStyle(RGBA stroke, std::optional<RGBA> fill, double lineWidth, double opacity, QString fontName,
                         double fontSize, RGBA fontColor, MarkupStrokePattern pattern, MarkupLineEnding lineStart,
                         MarkupLineEnding lineEnd, MarkupTextAlignment textAlignment, double cloudIntensity,
                         bool cloudInverted)
    : stroke(stroke),
      fill(fill),
      lineWidth(lineWidth),
      opacity(std::isnan(opacity) ? 0.05 : std::min(std::max(opacity, 0.05), 1.0)),
      fontName(std::move(fontName)),
      fontSize(fontSize),
      fontColor(fontColor),
      pattern(pattern),
      lineStart(lineStart),
      lineEnd(lineEnd),
      textAlignment(textAlignment),
      cloudIntensity(std::isnan(cloudIntensity) ? 0.0 : std::min(std::max(cloudIntensity, 0.0), 2.0)),
      cloudInverted(cloudInverted) {}

namespace {

// Holds the fields that vary between kinds; standard sets the others to the same values for every
// kind. The rows below are filled by position, so a field moved or inserted here means editing all
// of them.
struct StandardRow {
    RGBA stroke;
    std::optional<RGBA> fill;
    double lineWidth;
    double fontSize;
    RGBA fontColor;
    MarkupStrokePattern pattern;
    MarkupLineEnding lineEnd;
};

using P = MarkupStrokePattern;
using E = MarkupLineEnding;
// Shares its colour with areaFill; only the last component differs, 0.15 here against 0.18 for
// areas.
constexpr RGBA polygonFill{0.13, 0.4, 0.85, 0.15};
constexpr RGBA areaFill{0.13, 0.4, 0.85, 0.18};

// One row per kind, in declaration order of MarkupKind.
const std::array<StandardRow, 16> standardRows{{
    {RGBA::red, std::nullopt, 2, 14, RGBA::red, P::solid, E::none},             // pen
    {RGBA::clear, RGBA::yellow, 0, 14, RGBA::red, P::solid, E::none},           // highlight
    {RGBA::red, RGBA::white, 1, 14, RGBA::black, P::solid, E::none},            // textBox
    {RGBA::red, RGBA::white, 1.5, 14, RGBA::black, P::solid, E::none},          // callout
    {RGBA::red, std::nullopt, 1.5, 14, RGBA::red, P::cloud, E::none},           // cloud
    {RGBA::red, RGBA::white, 1.5, 14, RGBA::black, P::cloud, E::none},          // cumulus
    {RGBA::red, std::nullopt, 2, 14, RGBA::red, P::solid, E::none},             // rectangle
    {RGBA::red, std::nullopt, 2, 14, RGBA::red, P::solid, E::none},             // ellipse
    {RGBA::red, std::nullopt, 2, 14, RGBA::red, P::solid, E::none},             // line
    {RGBA::red, std::nullopt, 2, 14, RGBA::red, P::solid, E::closedArrow},      // arrow
    {RGBA::red, std::nullopt, 2, 14, RGBA::red, P::solid, E::none},             // polyline
    {RGBA::red, polygonFill, 2, 14, RGBA::red, P::solid, E::none},              // polygon
    {RGBA::red, std::nullopt, 2, 14, RGBA::red, P::solid, E::none},             // length
    {RGBA::red, std::nullopt, 2, 14, RGBA::red, P::solid, E::none},             // polylength
    {RGBA::blue, areaFill, 1.5, 14, RGBA::red, P::solid, E::none},              // area
    {RGBA::white, RGBA::red, 1.5, 11, RGBA::white, P::solid, E::none},          // count
}};

} // namespace

MarkupStyle MarkupStyle::standard(MarkupKind kind) {
    // The enum value is the row index, and operator[] checks no range, so kind must be a declared
    // value and a new kind needs a row at its own position. For example, arrow has the value 9 and
    // picks the tenth row, the one with the closed arrow.
    const StandardRow& row = standardRows[static_cast<std::size_t>(kind)];
    MarkupStyle style;
    style.stroke = row.stroke;
    style.fill = row.fill;
    style.lineWidth = row.lineWidth;
    style.opacity = 1;
    style.fontName = QStringLiteral("Helvetica");
    style.fontSize = row.fontSize;
    // Text starts out opaque whatever alpha the row's colour carries.
    style.fontColor = row.fontColor.withAlpha(1);
    style.pattern = row.pattern;
    style.lineStart = MarkupLineEnding::none;
    style.lineEnd = row.lineEnd;
    style.textAlignment = MarkupTextAlignment::left;
    // Set for every kind, not just the cloudy ones, so a rectangle later switched to the cloud
    // pattern already has full intensity. A default-constructed style has 0 instead.
    style.cloudIntensity = 2;
    style.cloudInverted = false;
    return style;
}

// Judges by words in the name, ignoring case: "Helvetica-Bold", "Arial Black" and a "Semibold"
// face all count. A heavy font whose name has none of these words counts as not bold.
bool MarkupStyle::isBold() const {
    const QString lowered = fontName.toLower();
    return lowered.contains(u"bold") || lowered.contains(u"black") || lowered.contains(u"heavy");
}

// Both words are needed because families differ in what they call the slanted face, as in
// "Helvetica-Oblique" and "Arial Italic".
bool MarkupStyle::isItalic() const {
    const QString lowered = fontName.toLower();
    return lowered.contains(u"italic") || lowered.contains(u"oblique");
}

// The slant is read from the old name before the assignment replaces it, and passed on so that
// resolve knows both traits.
void MarkupStyle::setBold(bool on) {
    fontName = FontFace::resolve(fontName, on, isItalic());
}

// Black and heavy names count as bold here, so resolve is told of a bold face but not of the exact
// weight.
void MarkupStyle::setItalic(bool on) {
    fontName = FontFace::resolve(fontName, isBold(), on);
}

// A NaN in a number such as lineWidth makes a style unequal even to itself. A new field has to be
// added here, or styles differing only in it compare as equal.
bool MarkupStyle::operator==(const MarkupStyle& other) const {
    return stroke == other.stroke && fill == other.fill && lineWidth == other.lineWidth &&
           opacity == other.opacity && canonicallyEqual(fontName, other.fontName) &&
           fontSize == other.fontSize && fontColor == other.fontColor && pattern == other.pattern &&
           lineStart == other.lineStart && lineEnd == other.lineEnd &&
           textAlignment == other.textAlignment && cloudIntensity == other.cloudIntensity &&
           cloudInverted == other.cloudInverted;
}

QJsonObject MarkupStyle::toJson() const {
    // Enums are written by identifier, not by number, so reordering an enum leaves stored styles
    // readable.
    QJsonObject object{
        {QStringLiteral("stroke"), stroke.toJson()},
        {QStringLiteral("lineWidth"), lineWidth},
        {QStringLiteral("opacity"), opacity},
        {QStringLiteral("fontName"), fontName},
        {QStringLiteral("fontSize"), fontSize},
        {QStringLiteral("fontColor"), fontColor.toJson()},
        {QStringLiteral("pattern"), name(pattern)},
        {QStringLiteral("lineStart"), name(lineStart)},
        {QStringLiteral("lineEnd"), name(lineEnd)},
        {QStringLiteral("textAlignment"), name(textAlignment)},
        {QStringLiteral("cloudIntensity"), cloudIntensity},
        {QStringLiteral("cloudInverted"), cloudInverted},
    };
    // Without a fill the key is left out, and fromJson reads it as an optional field, so the
    // absence survives the round trip.
    if (fill) {
        object.insert(QStringLiteral("fill"), fill->toJson());
    }
    return object;
}

std::optional<MarkupStyle> MarkupStyle::fromJson(const QJsonValue& value) {
    // Fields are set directly: decoding keeps values the initialiser would limit.
    json::ObjectReader reader(value);
    MarkupStyle style;
    // The one field read with require; the others have a fallback or, like fill, may stay empty.
    style.stroke = reader.require(u"stroke", RGBA::fromJson);
    style.fill = reader.optional(u"fill", RGBA::fromJson);
    // From here on the fallbacks repeat the member initialisers of MarkupStyle, cloudIntensity
    // being the exception, so a changed default belongs in both places.
    style.lineWidth = reader.optionalDouble(u"lineWidth", 2.0);
    style.opacity = reader.optionalDouble(u"opacity", 1.0);
    style.fontName = reader.optionalString(u"fontName", QStringLiteral("Helvetica"));
    style.fontSize = reader.optionalDouble(u"fontSize", 14.0);
    style.fontColor = reader.optional(u"fontColor", RGBA::fromJson).value_or(RGBA::red);
    // Has to come before cloudIntensity, whose fallback is 2 for the cloud pattern and 0 for one
    // such as dashed.
    style.pattern =
        reader.optional(u"pattern", enumFromJson<MarkupStrokePattern>).value_or(MarkupStrokePattern::solid);
    style.lineStart =
        reader.optional(u"lineStart", enumFromJson<MarkupLineEnding>).value_or(MarkupLineEnding::none);
    style.lineEnd =
        reader.optional(u"lineEnd", enumFromJson<MarkupLineEnding>).value_or(MarkupLineEnding::none);
    style.textAlignment = reader.optional(u"textAlignment", enumFromJson<MarkupTextAlignment>)
                              .value_or(MarkupTextAlignment::left);
    // A missing intensity follows the pattern just read: clouds default to full-size scallops.
    style.cloudIntensity =
        reader.optionalDouble(u"cloudIntensity", style.pattern == MarkupStrokePattern::cloud ? 2.0 : 0.0);
    style.cloudInverted = reader.optionalBool(u"cloudInverted", false);
    // The reader is asked once, after all fields, so a partly read style never reaches the caller.
    if (!reader.ok()) {
        return std::nullopt;
    }
    return style;
}

} // namespace ostrel
