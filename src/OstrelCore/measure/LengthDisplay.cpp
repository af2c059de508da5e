/*
 * Maps the two length styles to fixed names and back by exact comparison; an unknown name gives
 * nullopt.
 */
#include "measure/LengthDisplay.h"

namespace ostrel {

QString name(LengthDisplay display) {
    switch (display) {
    case LengthDisplay::feetInches:
        return QStringLiteral("feetInches");
    case LengthDisplay::decimal:
        return QStringLiteral("decimal");
    }
    return {};
}

template <>
std::optional<LengthDisplay> fromName<LengthDisplay>(QStringView name) {
    for (LengthDisplay display : {LengthDisplay::feetInches, LengthDisplay::decimal}) {
        // The qualifier is needed because the parameter called name hides the function.
        if (name == ostrel::name(display)) {
            return display;
        }
    }
    return std::nullopt;
}

} // namespace ostrel
