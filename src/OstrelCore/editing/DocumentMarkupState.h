#pragma once

#include "markup/Markup.h"
#include "measure/PageScale.h"

#include <QList>
#include <QMap>
#include <QSet>

#include <optional>

namespace ostrel {

// The undoable content of one document: its markups in drawing order (later
// ones on top) and the scales of its calibrated pages.
struct DocumentMarkupState {
    QList<Markup> markups;
    QMap<int, PageScale> scales; // by 0-based page index

    // The page's own scale; no fallback to other pages.
    std::optional<PageScale> scale(int pageIndex) const;

    // Remeasures in place the markups of the given pages (every page when absent)
    // against their page's scale; order and every other field stay.
    void remeasure(const std::optional<QSet<int>>& pages = std::nullopt);

    bool operator==(const DocumentMarkupState&) const = default;
};

} // namespace ostrel
