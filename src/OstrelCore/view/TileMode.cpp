/*
 * Gives tile modes their text names and reads them back through the same name() function, so the
 * two directions cannot drift apart.
 */
#include "view/TileMode.h"

namespace ostrel {

QString name(TileMode value) {
    switch (value) {
    case TileMode::none:
        return QStringLiteral("none");
    case TileMode::vertical:
        return QStringLiteral("vertical");
    case TileMode::horizontal:
        return QStringLiteral("horizontal");
    case TileMode::grid:
        return QStringLiteral("grid");
    case TileMode::cascade:
        return QStringLiteral("cascade");
    }
    return {};
}

template <>
std::optional<TileMode> fromName<TileMode>(QStringView text) {
    // Only modes listed in allCases can be read back, so a new mode belongs there too.
    for (const TileMode value : allCases<TileMode>()) {
        if (text == name(value)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
