/*
 * Looks up the process's real user in the account database, growing the buffer until the entry
 * fits, then cuts the name from its GECOS text.
 */
#include "workspace/AccountFullName.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kestrin {

QString fullNameFromGecos(const QByteArray& gecos) {
    const qsizetype comma = gecos.indexOf(',');
    return QString::fromLocal8Bit(comma < 0 ? gecos : gecos.left(comma)).trimmed();
}

QString accountFullName() {
    const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        const int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer is too small: it doubles until it reaches 1 MiB, after which the
        // lookup gives up.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A user without an entry gives error 0 and a null result.
        if (error != 0 || !found || !found->pw_gecos) {
            return {};
        }
        return fullNameFromGecos(QByteArray(found->pw_gecos));
    }
}

} // namespace kestrin
