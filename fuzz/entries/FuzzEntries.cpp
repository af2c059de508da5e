/*
 * Pairs target names with their functions in a static table, so returned spans stay valid.
 */
#include "FuzzEntries.h"

#include <array>

namespace kestrin::FuzzEntries {

std::span<const Target> targets() {
    static const std::array<Target, 3> all{{
        {"payload", payload},
        {"record", annotationRecord},
        {"pdf", pdf},
    }};
    return all;
}

} // namespace kestrin::FuzzEntries
