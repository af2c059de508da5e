/*
 * Gives GoogleTest text for scales and parse errors when a comparison fails. The functions sit in
 * the types' own namespace because GoogleTest finds PrintTo by argument-dependent lookup.
 */
#pragma once

#include "measure/PageScale.h"
#include "measure/ScaleParseError.h"

#include <ostream>

namespace ostrel {

// Readable failure messages for scale comparisons.
inline void PrintTo(const PageScale& scale, std::ostream* os) {
    // Seventeen significant digits tell any two doubles apart, so scales differing in the last bit
    // print differently. The setting stays on the stream afterwards.
    os->precision(17);
    *os << "{" << scale.pointsPerUnit << " per " << name(scale.unit).toStdString() << ", "
        << name(scale.display.length).toStdString() << " " << scale.display.decimalPlaces << " places 1/"
        << scale.display.fractionDenominator << ", \"" << scale.label.toStdString() << "\", "
        << name(scale.source).toStdString() << "}";
}

inline void PrintTo(const ScaleParseError& error, std::ostream* os) {
    *os << (error.kind == ScaleParseError::Kind::empty ? "empty" : "unrecognized") << " \""
        << error.text.toStdString() << "\"";
}

} // namespace ostrel
