/*
 * Takes all the fields of an identity from one stat result, so that they describe the same moment.
 */
#include "pdf/FileIdentity.h"

#include <QFile>

#include <sys/stat.h>

namespace kestrin {

std::optional<FileIdentity> FileIdentity::of(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return of(status);
}

FileIdentity FileIdentity::of(const struct stat& status) {
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2,000,000,005.
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

} // namespace kestrin
