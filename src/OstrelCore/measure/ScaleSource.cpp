/*
 * Converts the origin of a scale to its stored text and back; fromName tries each source in its
 * own list against name(), so a new source needs an entry in both.
 */
#include "measure/ScaleSource.h"

namespace ostrel {

QString name(ScaleSource source) {
    switch (source) {
    case ScaleSource::preset:
        return QStringLiteral("preset");
    case ScaleSource::calibrated:
        return QStringLiteral("calibrated");
    case ScaleSource::custom:
        return QStringLiteral("custom");
    }
    return {};
}

template <>
std::optional<ScaleSource> fromName<ScaleSource>(QStringView name) {
    for (ScaleSource source : {ScaleSource::preset, ScaleSource::calibrated, ScaleSource::custom}) {
        if (name == ostrel::name(source)) {
            return source;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
