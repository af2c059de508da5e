#pragma once

#include "measure/PageScale.h"
#include "measure/ScaleParseError.h"

#include <QString>

#include <variant>

namespace ostrel {

using ScaleParseResult = std::variant<PageScale, ScaleParseError>;

namespace ScaleParser {

// Reads a scale text: a metric ratio ("1:100") or paper = world quantities
// ("1/4\" = 1'-0\"", "10 mm = 1 m"). The result is a custom scale labelled with
// the tidied text.
ScaleParseResult parse(const QString& text);

} // namespace ScaleParser

} // namespace ostrel
