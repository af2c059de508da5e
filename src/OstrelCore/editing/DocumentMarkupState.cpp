/*
 * Looks up page scales and remeasures markups with them; a page without a scale passes an absent
 * one on, so its markups are recomputed rather than skipped.
 */
#include "editing/DocumentMarkupState.h"

namespace ostrel {

std::optional<PageScale> DocumentMarkupState::scale(int pageIndex) const {
    const auto found = scales.constFind(pageIndex);
    if (found == scales.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

void DocumentMarkupState::remeasure(const std::optional<QSet<int>>& pages) {
    for (Markup& markup : markups) {
        if (!pages || pages->contains(markup.pageIndex)) {
            markup = markup.remeasured(scale(markup.pageIndex));
        }
    }
}

} // namespace ostrel
