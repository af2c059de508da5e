/*
 * Two tables share one use clock: entries for page drawings, matched by page and the exact
 * sequence of drawn annotations, and recordings of single annotations, found by page and object
 * number. A successful lookup stamps what it hit and hands out a new reference for the caller to
 * drop; storing takes a reference as well, so cache and callers let go independently. Nothing is
 * released on destruction, because that takes a context, so the owner has to call clear first.
 */
#include "pdf/detail/PdfDisplayListCache.h"

#include <algorithm>

namespace kestrin::pdfdetail {

int PdfDisplayListCache::stripOf(double stripScale, int count, double scale, int top, int bottom) {
    // Scales are compared exactly, since a strip's rows mean nothing at another scale. Negative
    // rows are refused here because division rounds toward zero: row -5 would otherwise land in
    // strip 0.
    if (count == 0 || scale != stripScale || top < 0 || bottom <= top) {
        return -1;
    }
    // The bottom row is exclusive, hence the - 1: rows 512 to 1024 give 1 and 1, so strip 1, while
    // rows 500 to 600 give 0 and 1 and fit no single strip.
    const int strip = top / kStripRows;
    return strip < count && (bottom - 1) / kStripRows == strip ? strip : -1;
}

// Leaves the entry's pointers dangling, so the caller must erase the entry right after.
void PdfDisplayListCache::drop(fz_context* ctx, const Entry& e) {
    fz_drop_display_list(ctx, e.list);
    for (fz_display_list* strip : e.strips) {
        fz_drop_display_list(ctx, strip);
    }
}

fz_display_list* PdfDisplayListCache::find(fz_context* ctx, int page, const std::vector<int>& drawn) {
    // The empty row range makes stripOf answer -1, which selects the whole list.
    return find(ctx, page, drawn, 0, 0, 0);
}

fz_display_list* PdfDisplayListCache::find(fz_context* ctx, int page, const std::vector<int>& drawn, double scale,
                                           int top, int bottom, int* strip) {
    if (strip) {
        *strip = -1;
    }
    for (Entry& e : m_entries) {
        if (e.page == page && e.drawn == drawn) {
            e.lastUse = ++m_clock;
            const int i = stripOf(e.stripScale, int(e.strips.size()), scale, top, bottom);
            if (i < 0) {
                // An entry that holds strips alone gives nullptr here, though its use has been
                // stamped.
                return e.list ? fz_keep_display_list(ctx, e.list) : nullptr;
            }
            if (strip) {
                *strip = i;
            }
            return fz_keep_display_list(ctx, e.strips[std::size_t(i)]);
        }
    }
    return nullptr;
}

void PdfDisplayListCache::store(fz_context* ctx, int page, std::vector<int> drawn, fz_display_list* list,
                                const std::vector<fz_display_list*>& strips, double stripScale) {
    Entry entry{page, drawn, fz_keep_display_list(ctx, list), ++m_clock, {}, stripScale};
    entry.strips.reserve(strips.size());
    for (fz_display_list* strip : strips) {
        entry.strips.push_back(fz_keep_display_list(ctx, strip));
    }
    // A whole list recorded after the strips of the same drawing joins them.
    for (Entry& e : m_entries) {
        if (e.page == page && e.drawn == drawn) {
            if (entry.strips.empty()) {
                // Swapping moves the references: the old entry is left with none of these lists,
                // so dropEntries below cannot release what the new entry now holds.
                std::swap(entry.strips, e.strips);
                entry.stripScale = e.stripScale;
            }
            if (!entry.list) {
                std::swap(entry.list, e.list);
            }
        }
    }
    // The page's entries go whatever annotations they drew, so a page has at most one. Done before
    // the capacity check, this also keeps a replacement from pushing out another page.
    dropEntries(ctx, page);
    if (m_entries.size() >= kCapacity) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        drop(ctx, *oldest);
        m_entries.erase(oldest);
    }
    m_entries.push_back(std::move(entry));
}

void PdfDisplayListCache::dropEntries(fz_context* ctx, int page) {
    // The predicate releases the lists as it decides; erase_if calls it exactly once for each
    // entry, so no reference is dropped twice.
    std::erase_if(m_entries, [&](const Entry& e) {
        if (e.page != page) {
            return false;
        }
        drop(ctx, e);
        return true;
    });
}

void PdfDisplayListCache::dropAnnotations(fz_context* ctx, std::unordered_map<int, AnnotationList>& lists) {
    for (auto& [number, kept] : lists) {
        fz_drop_display_list(ctx, kept.list);
    }
    lists.clear();
}

void PdfDisplayListCache::dropPage(fz_context* ctx, int page) {
    dropEntries(ctx, page);
    if (const auto found = m_annotations.find(page); found != m_annotations.end()) {
        dropAnnotations(ctx, found->second.lists);
        m_annotations.erase(found);
    }
}

bool PdfDisplayListCache::findAnnotation(fz_context* ctx, int page, int objectNumber, AnnotationList& list) {
    const auto found = m_annotations.find(page);
    if (found == m_annotations.end()) {
        return false;
    }
    const auto kept = found->second.lists.find(objectNumber);
    if (kept == found->second.lists.end()) {
        return false;
    }
    found->second.lastUse = ++m_clock;
    // Overwrites the caller's struct without dropping a list it may hold. On a miss it is left
    // untouched.
    list = {fz_keep_display_list(ctx, kept->second.list), kept->second.bounds, kept->second.widget};
    return true;
}

void PdfDisplayListCache::storeAnnotation(fz_context* ctx, int page, int objectNumber, const AnnotationList& list) {
    PageAnnotations& lists = m_annotations[page];
    lists.lastUse = ++m_clock;
    AnnotationList& kept = lists.lists[objectNumber];
    // Null on the first store, which the drop ignores; later the former recording, replaced by the
    // new one.
    fz_drop_display_list(ctx, kept.list);
    kept = {fz_keep_display_list(ctx, list.list), list.bounds, list.widget};
    // The new page is already in the map, so the check is for more than kCapacity: a 13th page
    // pushes one out. It never pushes out itself, as it carries the newest stamp.
    if (m_annotations.size() > kCapacity) {
        auto oldest = std::min_element(m_annotations.begin(), m_annotations.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        dropAnnotations(ctx, oldest->second.lists);
        m_annotations.erase(oldest);
    }
}

void PdfDisplayListCache::dropAnnotation(fz_context* ctx, int objectNumber) {
    std::erase_if(m_entries, [&](const Entry& e) {
        if (std::find(e.drawn.begin(), e.drawn.end(), objectNumber) == e.drawn.end()) {
            return false;
        }
        drop(ctx, e);
        return true;
    });
    // An object number does not tell its page, so every page's recordings are searched.
    for (auto& [page, lists] : m_annotations) {
        if (const auto found = lists.lists.find(objectNumber); found != lists.lists.end()) {
            fz_drop_display_list(ctx, found->second.list);
            lists.lists.erase(found);
        }
    }
}

void PdfDisplayListCache::clear(fz_context* ctx) {
    for (Entry& e : m_entries) {
        drop(ctx, e);
    }
    m_entries.clear();
    for (auto& [page, lists] : m_annotations) {
        dropAnnotations(ctx, lists.lists);
    }
    m_annotations.clear();
}

} // namespace kestrin::pdfdetail
