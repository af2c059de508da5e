#pragma once

#include "list/MarkupSortKey.h"

namespace ostrel {

// The order of the markups list: one column, either direction.
struct MarkupSort {
    MarkupSortKey key = MarkupSortKey::page;
    bool ascending = true;

    friend bool operator==(const MarkupSort&, const MarkupSort&) = default;
};

} // namespace ostrel
