#include "pdf/detail/PdfDisplayListCache.h"

#include <algorithm>

namespace kestrin::pdfdetail {

fz_display_list* PdfDisplayListCache::find(fz_context* ctx, int page, const std::vector<int>& drawn) {
    for (Entry& e : m_entries) {
        if (e.page == page && e.drawn == drawn) {
            e.lastUse = ++m_clock;
            return fz_keep_display_list(ctx, e.list);
        }
    }
    return nullptr;
}

void PdfDisplayListCache::store(fz_context* ctx, int page, std::vector<int> drawn, fz_display_list* list) {
    dropPage(ctx, page);
    if (m_entries.size() >= kCapacity) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        fz_drop_display_list(ctx, oldest->list);
        m_entries.erase(oldest);
    }
    m_entries.push_back(Entry{page, std::move(drawn), fz_keep_display_list(ctx, list), ++m_clock});
}

void PdfDisplayListCache::dropPage(fz_context* ctx, int page) {
    std::erase_if(m_entries, [&](const Entry& e) {
        if (e.page != page) {
            return false;
        }
        fz_drop_display_list(ctx, e.list);
        return true;
    });
}

void PdfDisplayListCache::dropAnnotation(fz_context* ctx, int objectNumber) {
    std::erase_if(m_entries, [&](const Entry& e) {
        if (std::find(e.drawn.begin(), e.drawn.end(), objectNumber) == e.drawn.end()) {
            return false;
        }
        fz_drop_display_list(ctx, e.list);
        return true;
    });
}

void PdfDisplayListCache::clear(fz_context* ctx) {
    for (Entry& e : m_entries) {
        fz_drop_display_list(ctx, e.list);
    }
    m_entries.clear();
}

} // namespace kestrin::pdfdetail
