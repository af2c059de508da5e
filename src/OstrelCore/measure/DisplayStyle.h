#pragma once

#include "measure/LengthDisplay.h"
#include "measure/LinearUnit.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace ostrel {

// How the measurement texts of one scale are written.
struct DisplayStyle {
    LengthDisplay length = LengthDisplay::decimal;
    // Digits of decimal lengths and of areas; the text functions clamp to 0...6.
    qint64 decimalPlaces = 2;
    // Finest inch fraction of feet-and-inch texts (16 = sixteenths).
    qint64 fractionDenominator = 16;

    DisplayStyle() = default;
    // Raises decimalPlaces to at least 0 and fractionDenominator to at least 1.
    DisplayStyle(LengthDisplay length, qint64 decimalPlaces, qint64 fractionDenominator);

    // Feet and inches for architectural inch or foot scales, decimal otherwise.
    static DisplayStyle automatic(LinearUnit unit, bool architectural);

    // Every member is required; values are read as stored, without the clamps above.
    QJsonObject toJson() const;
    static std::optional<DisplayStyle> fromJson(const QJsonValue& value);

    friend bool operator==(const DisplayStyle&, const DisplayStyle&) = default;
};

} // namespace ostrel
