#include "pdf/detail/PdfDisplayListCache.h"

#include <algorithm>

namespace kestrin::pdfdetail {

int PdfDisplayListCache::stripOf(double stripScale, int count, double scale, int top, int bottom) {
    if (count == 0 || scale != stripScale || top < 0 || bottom <= top) {
        return -1;
    }
    const int strip = top / kStripRows;
    return strip < count && (bottom - 1) / kStripRows == strip ? strip : -1;
}

void PdfDisplayListCache::drop(fz_context* ctx, const Entry& e) {
    fz_drop_display_list(ctx, e.list);
    for (fz_display_list* strip : e.strips) {
        fz_drop_display_list(ctx, strip);
    }
}

fz_display_list* PdfDisplayListCache::find(fz_context* ctx, int page, const std::vector<int>& drawn) {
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
                std::swap(entry.strips, e.strips);
                entry.stripScale = e.stripScale;
            }
            if (!entry.list) {
                std::swap(entry.list, e.list);
            }
        }
    }
    dropPage(ctx, page);
    if (m_entries.size() >= kCapacity) {
        auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                       [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        drop(ctx, *oldest);
        m_entries.erase(oldest);
    }
    m_entries.push_back(std::move(entry));
}

void PdfDisplayListCache::dropPage(fz_context* ctx, int page) {
    std::erase_if(m_entries, [&](const Entry& e) {
        if (e.page != page) {
            return false;
        }
        drop(ctx, e);
        return true;
    });
}

void PdfDisplayListCache::dropAnnotation(fz_context* ctx, int objectNumber) {
    std::erase_if(m_entries, [&](const Entry& e) {
        if (std::find(e.drawn.begin(), e.drawn.end(), objectNumber) == e.drawn.end()) {
            return false;
        }
        drop(ctx, e);
        return true;
    });
}

void PdfDisplayListCache::clear(fz_context* ctx) {
    for (Entry& e : m_entries) {
        drop(ctx, e);
    }
    m_entries.clear();
}

} // namespace kestrin::pdfdetail
