#pragma once

#include <QString>

namespace kestrin {

// Where a document lives, as every comparison of files sees it.
namespace DocumentLocation {

// The absolute path with "." and ".." removed; symbolic links are not resolved.
QString standardized(const QString& path);

} // namespace DocumentLocation

} // namespace kestrin
