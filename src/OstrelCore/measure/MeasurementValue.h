#pragma once

#include "measure/LinearUnit.h"
#include "measure/MeasurementKind.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace ostrel {

// The measured value of a measuring markup: the raw page quantity, the same in
// the scale's unit, and the text shown for it.
struct MeasurementValue {
    MeasurementKind kind = MeasurementKind::length;
    double pdfQuantity = 0; // page points, square page points, or the count's number
    double worldValue = 0;  // equal to pdfQuantity without a scale and for counts
    std::optional<LinearUnit> unit;
    bool isCalibrated = false;
    QString display;

    // Field by field; doubles exactly, the display text by canonical equivalence.
    bool operator==(const MeasurementValue& other) const;

    // "unit" is left out when absent.
    QJsonObject toJson() const;
    static std::optional<MeasurementValue> fromJson(const QJsonValue& value);
};

} // namespace ostrel
