/*
 * Gives page layout modes their text names and reads them back; fromName() compares with name(),
 * so each spelling is written only once.
 */
#include "view/PageLayoutMode.h"

namespace ostrel {

QString name(PageLayoutMode value) {
    switch (value) {
    case PageLayoutMode::single:
        return QStringLiteral("single");
    case PageLayoutMode::continuous:
        return QStringLiteral("continuous");
    case PageLayoutMode::twoUp:
        return QStringLiteral("twoUp");
    }
    return {};
}

template <>
std::optional<PageLayoutMode> fromName<PageLayoutMode>(QStringView text) {
    for (const PageLayoutMode value : allCases<PageLayoutMode>()) {
        // The comparison is case-sensitive: "twoUp" is found, "twoup" is not.
        if (text == name(value)) {
            return value;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
