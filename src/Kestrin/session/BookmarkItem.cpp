/*
 * Turns the outline tree into bookmark entries depth first: an entry's children are built before
 * it is decided whether the entry itself stays.
 */
#include "session/BookmarkItem.h"

namespace kestrin {

namespace {

std::optional<BookmarkItem> build(const PdfOutlineItem& entry, const QString& id) {
    BookmarkItem item;
    item.id = id;
    item.pageIndex = entry.pageIndex;
    if (entry.point) {
        item.point = ostrel::Vec2{entry.point->x(), entry.point->y()};
    }
    // Ids count outline positions, not kept entries: when the first child of "0" is dropped, the
    // second is still "0.1".
    for (std::size_t i = 0; i < entry.children.size(); ++i) {
        if (auto child = build(entry.children[i], id + u'.' + QString::number(i))) {
            item.children.push_back(std::move(*child));
        }
    }
    // Tested after the loop, so an entry left with no children by their own dropping goes too. A
    // point alone does not keep it; an absent title does.
    if (entry.title && entry.title->isEmpty() && !item.pageIndex && item.children.empty()) {
        return std::nullopt;
    }
    item.title = entry.title && !entry.title->isEmpty() ? *entry.title : QStringLiteral("Bookmark");
    return item;
}

} // namespace

std::vector<BookmarkItem> BookmarkItem::fromOutline(const std::optional<PdfOutlineItem>& root) {
    std::vector<BookmarkItem> items;
    if (!root) {
        return items;
    }
    if (root->children.empty()) {
        if (auto item = build(*root, QStringLiteral("root"))) {
            items.push_back(std::move(*item));
        }
        return items;
    }
    for (std::size_t i = 0; i < root->children.size(); ++i) {
        if (auto item = build(root->children[i], QString::number(i))) {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

} // namespace kestrin
