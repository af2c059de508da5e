#pragma once

#include <QStringView>

#include <optional>

namespace kestrin::DecimalInput {

// A decimal number with a point, read whole: an optional sign, digits with at most one point
// (at least one digit), and an optional exponent ("2.5", ".5", "-1", "1e3"). Blanks, commas,
// "inf", "nan" and anything else give none. A number too large for a double reads as infinity
// and one too small as 0, so callers check what they need of the value.
std::optional<double> parse(QStringView text);

} // namespace kestrin::DecimalInput
