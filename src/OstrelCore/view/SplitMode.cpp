/*
 * Gives split modes their text names and reads them back by trying each case against name().
 */
#include "view/SplitMode.h"

namespace ostrel {

QString name(SplitMode value) {
    switch (value) {
    case SplitMode::none:
        return QStringLiteral("none");
    case SplitMode::vertical:
        return QStringLiteral("vertical");
    case SplitMode::horizontal:
        return QStringLiteral("horizontal");
    }
    return {};
}

template <>
std::optional<SplitMode> fromName<SplitMode>(QStringView text) {
    for (const SplitMode value : allCases<SplitMode>()) {
        // Upper and lower case must match exactly; unknown text ends in no value.
        if (text == name(value)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
