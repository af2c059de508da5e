#pragma once

#include "measure/DisplayStyle.h"
#include "measure/LinearUnit.h"
#include "measure/ScaleSource.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace ostrel {

// The drawing scale of one page: how many PDF points stand for one world unit.
struct PageScale {
    static constexpr double pointsPerInch = 72.0;

    // 0 makes every world value 0.
    double pointsPerUnit = 0.0;
    LinearUnit unit = LinearUnit::inch;
    DisplayStyle display;
    QString label;
    ScaleSource source = ScaleSource::custom;

    double worldLength(double pdfPoints) const;
    double worldArea(double pdfPointsSquared) const;

    // The scale at which a line of pdfPoints on the page is knownDistance units long.
    // An absent architectural choice means feet and inches for feet, decimal for inches.
    // Absent unless both inputs are positive and the resulting scale is finite and positive.
    static std::optional<PageScale> calibrated(double pdfPoints, double knownDistance, LinearUnit unit,
                                               std::optional<bool> architectural = std::nullopt);

    // Every member is required on reading; unknown members are ignored.
    QJsonObject toJson() const;
    static std::optional<PageScale> fromJson(const QJsonValue& value);

    friend bool operator==(const PageScale&, const PageScale&) = default;
};

} // namespace ostrel
