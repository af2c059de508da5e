#pragma once

#include "geometry/Vec2.h"
#include "pdf/PdfOutlineItem.h"

#include <QString>

#include <optional>
#include <vector>

namespace kestrin {

// One entry of the bookmarks panel's tree, built from the document outline.
struct BookmarkItem {
    // The path of child indices from the outline root: "0", "0.1"; "root" for a root shown as
    // the only entry because it has no children.
    QString id;
    QString title;
    std::optional<int> pageIndex;  // absent when the destination names no page of the document
    std::optional<ostrel::Vec2> point;  // the destination point in the page's user space
    std::vector<BookmarkItem> children;

    friend bool operator==(const BookmarkItem&, const BookmarkItem&) = default;

    // The entries of an outline (none without one). A missing title reads "Bookmark"; an empty
    // one too while the entry leads somewhere (a page or children), else the entry is dropped.
    static std::vector<BookmarkItem> fromOutline(const std::optional<PdfOutlineItem>& root);
};

} // namespace kestrin
