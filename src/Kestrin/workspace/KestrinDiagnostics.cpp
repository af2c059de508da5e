/*
 * Writes timestamped messages and records of uncaught exceptions to stderr and to a log file in
 * the user's state folder. install sets a terminate handler that gathers type, reason and stack,
 * passes the record through the same write function as log, and aborts.
 */
#include "workspace/KestrinDiagnostics.h"

#include "support/Json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <memory>
#include <typeinfo>

namespace kestrin::KestrinDiagnostics {

namespace {

bool installed = false;

void write(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // stderr comes first and is flushed, so the text gets out even when the log file cannot be
    // opened.
    std::fputs(bytes.constData(), stderr);
    std::fflush(stderr);

    const QString path = logFilePath();
    // exists() follows links and is false for a dangling one; the second test sends that case to
    // the append branch too, so the link is not replaced.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        // A log that cannot be appended to keeps what it holds: it is never written anew.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            file.write(bytes);
        }
        return;
    }
    // The first record goes to a temporary file that commit renames into place, so a failed write
    // leaves no partial log.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
}

QString demangled(const char* name) {
    int status = 0;
    // The demangler allocates its result with malloc, hence free. If it fails, the raw name is
    // used.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

std::optional<QString> currentReason() {
    try {
        // Rethrowing is the way to reach the message of an exception of unknown type. There must
        // be a current exception, which onTerminate checks first.
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& exception) {
        const char* what = exception.what();
        return what ? std::optional<QString>(QString::fromUtf8(what)) : std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

QStringList currentStack() {
    void* frames[128];
    const int count = backtrace(frames, 128);
    // One block holds all the strings, so a single free suffices; if it is null, the stack stays
    // empty.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    QStringList stack;
    for (int i = 0; symbols && i < count; ++i) {
        stack.append(QString::fromLocal8Bit(symbols.get()[i]));
    }
    return stack;
}

[[noreturn]] void onTerminate() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type) {
        write(exceptionRecord(demangled(type->name()), currentReason(), currentStack()));
    } else {
        // std::terminate without an exception: still worth the stack.
        write(exceptionRecord(QStringLiteral("(none)"), std::nullopt, currentStack()));
    }
    std::abort();
}

} // namespace

QString logFilePath() {
    // Qt 6.4 knows no state location. Relative values are invalid by the XDG rules.
    const QString configured = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable reads as empty, which is not absolute either, and falls back to the home
    // folder.
    const QString state =
        QDir::isAbsolutePath(configured) ? configured : QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = state + QStringLiteral("/Kestrin");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/Kestrin.log");
}

void log(const QString& message) {
    write(ostrel::json::formatDate(QDateTime::currentDateTimeUtc()) + QStringLiteral("  ") + message +
          QStringLiteral("\n"));
}

void install() {
    if (installed) {
        return;
    }
    installed = true;
    std::set_terminate(onTerminate);
}

QString exceptionRecord(const QString& name, const std::optional<QString>& reason, const QStringList& stack) {
    // A missing reason is written as "Reason: (nil)", so the record keeps its line order.
    QStringList lines{QStringLiteral("Kestrin uncaught exception: ") + name,
                      QStringLiteral("Reason: ") + reason.value_or(QStringLiteral("(nil)")),
                      QStringLiteral("Stack:")};
    lines.append(stack);
    return lines.join(u'\n') + u'\n';
}

} // namespace kestrin::KestrinDiagnostics
