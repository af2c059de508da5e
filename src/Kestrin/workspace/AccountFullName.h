#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace kestrin {

// The full name of the user's account, as the Settings window and new markups show it: the first
// comma-separated field of the account's GECOS entry, trimmed. Empty when the account has none
// or cannot be looked up. Read afresh on every call.
QString accountFullName();

// The same taken from a GECOS text ("Jane Doe,Room 4,555-0101,,").
QString fullNameFromGecos(const QByteArray& gecos);

// Where callers take the full name from, so tests can give their own.
using FullNameSource = std::function<QString()>;

} // namespace kestrin
