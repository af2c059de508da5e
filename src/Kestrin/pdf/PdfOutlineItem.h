#pragma once

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

namespace kestrin {

// One entry of a document outline (a bookmark) with its children, in file order.
struct PdfOutlineItem {
    // The entry's /Title; absent when it has none or it is not a text string. Bookmarks tell
    // a missing title from an empty one.
    std::optional<QString> title;
    // Index of the destination page; absent without a destination or when the page is not in
    // the document.
    std::optional<int> pageIndex;
    // The destination point in user space of that page: /XYZ left top, /FitH top, /FitV left,
    // /FitR left top; a coordinate the destination leaves open is the crop box's left or top
    // edge. Absent when the destination names no position (/Fit, or no destination).
    std::optional<QPointF> point;
    std::vector<PdfOutlineItem> children;
};

} // namespace kestrin
