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

// C printf "%.Ng" in the C locale: N significant digits (0 counts as 1), trailing
// zeros dropped, exponent form ("1.23e+06") below 1e-4 or from 10^N on.
QString formatGeneral(double value, int precision);

} // namespace ostrel
