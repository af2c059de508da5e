#pragma once

#include "measure/PageScale.h"

#include <QList>
#include <QString>

#include <utility>

namespace ostrel {

// A standard drawing scale of the scale menu, identified by its conventional text.
struct ScalePreset {
    QString id;
    QString group;
    QString label;
    PageScale scale;

    // Built once, on first use, by parsing each text.
    static const QList<ScalePreset>& architectural();
    static const QList<ScalePreset>& engineering();
    static const QList<ScalePreset>& metric();
    // Architectural, then engineering, then metric.
    static const QList<ScalePreset>& all();

    // (group name, its presets) in the order the groups first appear in all().
    static QList<std::pair<QString, QList<ScalePreset>>> grouped();

    friend bool operator==(const ScalePreset&, const ScalePreset&) = default;
};

} // namespace ostrel
