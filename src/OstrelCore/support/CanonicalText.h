#pragma once

#include <QString>

namespace ostrel {

// Text equality as users see it: canonically equivalent strings (NFC) are equal,
// so a precomposed "é" matches "e" followed by a combining accent.
bool canonicallyEqual(const QString& a, const QString& b);

} // namespace ostrel
