#pragma once

#include "markup/Markup.h"

#include <QString>

#include <optional>

namespace ostrel {

// The payload text of one markup written straight from its fields: the same text as
// OstrelJSON::encode(OstrelPayload) of that markup, without building the JSON objects first
// (a style edit writes a thousand payloads at once). Absent for what only the general coder
// writes exactly (numbers that are not finite, unpaired surrogates); callers fall back to it.
std::optional<QString> markupPayloadText(const Markup& markup);

} // namespace ostrel
