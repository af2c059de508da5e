#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace kestrin {

// Whether this run neither reopens nor stores the list of open files.
//
// The environment variable KESTRIN_NO_RESTORE, trimmed, switches it on when it is "1" or, in any
// letter case, "yes" or "true"; any other value leaves it to the arguments. There the first
// "-KestrinNoRestore" (letter case counts) switches it on when it is the last argument or the
// next one, lower-cased, is "yes", "1" or "true". Read anew every time it is asked.
namespace SessionRestoreSwitch {

// environmentValue is absent when the variable is not set; arguments start with the program.
bool skipsRestore(const std::optional<QString>& environmentValue, const QStringList& arguments);

// The same for this process (its environment and QCoreApplication::arguments()).
bool skipsRestore();

} // namespace SessionRestoreSwitch

} // namespace kestrin
