#pragma once

#include <QString>

namespace ostrel {

// Fixed-decimal text with C printf "%.Nf" semantics in the C locale: the exact
// binary value rounded to nearest, ties to even ("%.2f" of 0.125 is "0.12").
// Every number in a user-visible or stored text goes through this, never through
// QString::number or arg(double), which round differently.
QString formatFixed(double value, int decimals);

// Same as formatFixed into a std::string, for hot paths that build byte strings.
std::string formatFixedStd(double value, int decimals);

} // namespace ostrel
