#include "FuzzEntries.h"

#include <array>

namespace kestrin::FuzzEntries {

std::span<const Target> targets() {
    static const std::array<Target, 1> all{{
        {"payload", payload},
    }};
    return all;
}

} // namespace kestrin::FuzzEntries
