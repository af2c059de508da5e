/*
 * Decides from the environment first and the command line second, and either one alone is enough
 * to skip the restore. The overload without parameters only gathers the inputs, so the rule itself
 * depends on nothing but its arguments.
 */
#include "workspace/SessionRestoreSwitch.h"

#include <QCoreApplication>

namespace kestrin::SessionRestoreSwitch {

bool skipsRestore(const std::optional<QString>& environmentValue, const QStringList& arguments) {
    if (environmentValue) {
        const QString value = environmentValue->trimmed();
        const QString lower = value.toLower();
        if (value == QLatin1String("1") || lower == QLatin1String("yes") || lower == QLatin1String("true")) {
            return true;
        }
    }
    const qsizetype at = arguments.indexOf(QStringLiteral("-KestrinNoRestore"));
    if (at < 0) {
        return false;
    }
    if (at + 1 == arguments.size()) {
        return true;
    }
    // A following argument that is not a yes leaves the switch off: "-KestrinNoRestore" followed
    // by "a.pdf" gives false, and a later repeat of the switch is not looked at.
    const QString next = arguments.at(at + 1).toLower();
    return next == QLatin1String("yes") || next == QLatin1String("1") || next == QLatin1String("true");
}

bool skipsRestore() {
    const char* name = "KESTRIN_NO_RESTORE";
    const std::optional<QString> value =
        qEnvironmentVariableIsSet(name) ? std::optional<QString>(qEnvironmentVariable(name)) : std::nullopt;
    return skipsRestore(value, QCoreApplication::arguments());
}

} // namespace kestrin::SessionRestoreSwitch
