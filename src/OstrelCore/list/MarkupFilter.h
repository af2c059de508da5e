#pragma once

#include "markup/MarkupKind.h"
#include "markup/MarkupStatus.h"

#include <QString>

#include <optional>
#include <set>

namespace ostrel {

// What the markups list shows. Empty sets, a blank search and no page each
// mean no condition.
struct MarkupFilter {
    QString search;
    std::set<MarkupKind> kinds;
    std::set<MarkupStatus> statuses;
    std::optional<int> pageIndex; // 0-based

    friend bool operator==(const MarkupFilter&, const MarkupFilter&) = default;
};

} // namespace ostrel
