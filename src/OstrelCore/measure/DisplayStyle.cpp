/*
 * Builds the display settings of a scale and carries them to and from JSON. The three-argument
 * constructor raises values that are too low, and automatic goes through it; fromJson deliberately
 * does not.
 */
#include "measure/DisplayStyle.h"

#include "support/Json.h"

#include <algorithm>

namespace ostrel {

DisplayStyle::DisplayStyle(LengthDisplay length, qint64 decimalPlaces, qint64 fractionDenominator)
    : length(length), decimalPlaces(std::max<qint64>(decimalPlaces, 0)),
      fractionDenominator(std::max<qint64>(fractionDenominator, 1)) {}

// Both conditions are needed for feet and inches: an architectural scale in metres is still
// decimal. The 2 places and sixteenths are set in either case.
DisplayStyle DisplayStyle::automatic(LinearUnit unit, bool architectural) {
    const bool imperial = unit == LinearUnit::inch || unit == LinearUnit::foot;
    return DisplayStyle(architectural && imperial ? LengthDisplay::feetInches : LengthDisplay::decimal, 2, 16);
}

QJsonObject DisplayStyle::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("length"), name(length));
    object.insert(QStringLiteral("decimalPlaces"), decimalPlaces);
    object.insert(QStringLiteral("fractionDenominator"), fractionDenominator);
    return object;
}

std::optional<DisplayStyle> DisplayStyle::fromJson(const QJsonValue& value) {
    json::ObjectReader reader(value);
    const std::optional<LengthDisplay> length = fromName<LengthDisplay>(reader.requireString(u"length"));
    // Filled member by member, because the three-argument constructor would raise a stored -1 for
    // decimalPlaces to 0.
    DisplayStyle style;
    // Stored values stand as written; the text functions clamp them when they format.
    style.decimalPlaces = reader.requireInt(u"decimalPlaces");
    style.fractionDenominator = reader.requireInt(u"fractionDenominator");
    // An unknown length name is a string the reader can accept, so it needs its own test beside
    // ok.
    if (!reader.ok() || !length) {
        return std::nullopt;
    }
    style.length = *length;
    return style;
}

} // namespace ostrel
