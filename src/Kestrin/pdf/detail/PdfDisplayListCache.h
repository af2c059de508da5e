#pragma once

#include "pdf/detail/PdfContext.h"

#include <cstdint>
#include <vector>

namespace kestrin::pdfdetail {

// Display lists of recently rendered pages, each with the annotations it holds (object numbers
// in /Annots order). A list stays valid while the page's rotation and those annotations are
// unchanged; edits of the annotations it skipped (the application's own, which it draws itself)
// do not touch it, so dragging a markup never rebuilds the page content.
// Not thread-safe: the owner's document mutex guards it.
class PdfDisplayListCache {
public:
    static constexpr std::size_t kCapacity = 12;

    // A kept list for the page drawn with exactly these annotations, or nullptr.
    fz_display_list* find(fz_context* ctx, int page, const std::vector<int>& drawn);
    // Takes its own reference to the list; the least recently used entry goes when full.
    void store(fz_context* ctx, int page, std::vector<int> drawn, fz_display_list* list);
    void dropPage(fz_context* ctx, int page);
    // Drops every list that drew this annotation.
    void dropAnnotation(fz_context* ctx, int objectNumber);
    void clear(fz_context* ctx);

private:
    struct Entry {
        int page = 0;
        std::vector<int> drawn;
        fz_display_list* list = nullptr;
        std::uint64_t lastUse = 0;
    };
    std::vector<Entry> m_entries;
    std::uint64_t m_clock = 0;
};

} // namespace kestrin::pdfdetail
