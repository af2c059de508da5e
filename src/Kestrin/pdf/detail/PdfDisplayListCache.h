#pragma once

#include "pdf/detail/PdfContext.h"

#include <cstdint>
#include <vector>

namespace kestrin::pdfdetail {

// Display lists of recently rendered pages, each with the annotations it holds (object numbers
// in /Annots order). A list stays valid while the page's rotation and those annotations are
// unchanged; edits of the annotations it skipped (the application's own, which it draws itself)
// do not touch it, so dragging a markup never rebuilds the page content.
// A list may come with strip lists (see PdfStripDevice) of kStripRows pixel rows each at the
// scale that recorded it: strip i holds what shows in rows i * kStripRows ..< (i + 1) * kStripRows.
// An entry may hold strips alone until its whole list is stored.
// Not thread-safe: the owner's document mutex guards it.
class PdfDisplayListCache {
public:
    static constexpr std::size_t kCapacity = 12;
    static constexpr int kStripRows = 512;

    // Rows top ..< bottom of a render at scale: a strip's index when they lie within one of
    // `count` strips recorded at stripScale, else -1.
    static int stripOf(double stripScale, int count, double scale, int top, int bottom);

    // A kept list for the page drawn with exactly these annotations, or nullptr. Given the
    // render's scale and rows, the list of the strip holding them when there is one (its index
    // in `strip`, else -1).
    fz_display_list* find(fz_context* ctx, int page, const std::vector<int>& drawn);
    fz_display_list* find(fz_context* ctx, int page, const std::vector<int>& drawn, double scale, int top, int bottom,
                          int* strip = nullptr);
    // Takes its own references to the lists (`list` may be null: strips alone); the least
    // recently used entry goes when full. Storing one of a whole list and strips keeps the
    // other when the page's entry draws the same annotations.
    void store(fz_context* ctx, int page, std::vector<int> drawn, fz_display_list* list,
               const std::vector<fz_display_list*>& strips = {}, double stripScale = 0);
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
        std::vector<fz_display_list*> strips;
        double stripScale = 0;
    };
    static void drop(fz_context* ctx, const Entry& e);
    std::vector<Entry> m_entries;
    std::uint64_t m_clock = 0;
};

} // namespace kestrin::pdfdetail
