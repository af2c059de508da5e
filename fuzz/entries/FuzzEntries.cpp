#include "FuzzEntries.h"

#include <array>

namespace kestrin::FuzzEntries {

std::span<const Target> targets() {
    static const std::array<Target, 2> all{{
        {"payload", payload},
        {"record", annotationRecord},
    }};
    return all;
}

} // namespace kestrin::FuzzEntries
