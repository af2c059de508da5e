#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

// The program's one log: $XDG_STATE_HOME/Kestrin/Kestrin.log (~/.local/state when unset), each
// entry also written to standard error first. It records that the session restore was skipped and
// any exception that escapes to std::terminate.
//
// Entries are appended to an existing log; a missing one is created whole. A log that exists but
// cannot be opened for appending is left exactly as it is (the entry still reaches standard
// error). Failures of the log itself are ignored. No lock: entries come from the main thread,
// and an exception record from the thread that is about to abort.
namespace KestrinDiagnostics {

// Writes the time (UTC, whole seconds), two spaces, the message and a line feed.
void log(const QString& message);

// Installs the terminate handler that records the uncaught exception, then aborts. Only the first
// call installs it.
void install();

// "Kestrin uncaught exception: " + name, "Reason: " + reason or "(nil)", "Stack:", one line per
// stack entry, each line ending in a line feed.
QString exceptionRecord(const QString& name, const std::optional<QString>& reason, const QStringList& stack);

// The log file; its folder is created on every call.
QString logFilePath();

} // namespace KestrinDiagnostics

} // namespace kestrin
