#pragma once

#include "markup/Markup.h"

#include <QString>

#include <optional>

namespace ostrel {

// The payload text of one markup written straight from its fields: the same text as
// OstrelJSON::encode(OstrelPayload) of that markup, without building the JSON objects first
// (a style edit writes a thousand payloads at once). "{}" when a number is not finite, as the
// general coder answers; absent for unpaired surrogates, which only the general coder writes
// exactly, so callers fall back to it.
std::optional<QString> markupPayloadText(const Markup& markup);

} // namespace ostrel
