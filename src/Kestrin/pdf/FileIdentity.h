#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct stat;

namespace kestrin {

// Which file a path named at one moment, and how it was then: its device and inode, size and
// modification time. Another program that rewrites the file in place, truncates it or renames
// another file over it changes at least one of them.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;

    bool operator==(const FileIdentity&) const = default;

    // The file at path now, following symbolic links; absent when there is none.
    static std::optional<FileIdentity> of(const QString& path);
    static FileIdentity of(const struct stat& status);
};

} // namespace kestrin
