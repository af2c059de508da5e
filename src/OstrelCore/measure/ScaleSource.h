#pragma once

#include "support/EnumNames.h"

#include <QString>

namespace ostrel {

// Where a page scale came from: the preset menu, a calibration line or a typed scale text.
enum class ScaleSource { preset, calibrated, custom };

QString name(ScaleSource source);
template <>
std::optional<ScaleSource> fromName<ScaleSource>(QStringView name);

} // namespace ostrel
