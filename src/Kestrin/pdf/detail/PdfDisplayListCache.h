#pragma once

#include "pdf/detail/PdfContext.h"

#include <cstdint>
#include <unordered_map>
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
    // Drops the page's lists, its annotations' too.
    void dropPage(fz_context* ctx, int page);
    // Drops every list that drew this annotation.
    void dropAnnotation(fz_context* ctx, int objectNumber);
    void clear(fz_context* ctx);

    // One annotation recorded on its own, apart from the page content: taking one annotation
    // off the page, or changing it, then leaves every other recording as it is.
    struct AnnotationList {
        fz_display_list* list = nullptr;
        fz_rect bounds = fz_empty_rect;  // where it may draw, in the page's device space
        bool widget = false;             // drawn after every annotation that is no widget
    };
    // The kept list of the annotation on the page, as a reference of the caller's to drop.
    bool findAnnotation(fz_context* ctx, int page, int objectNumber, AnnotationList& list);
    // Takes its own reference; the lists of the least recently used page go when more than
    // kCapacity pages have some.
    void storeAnnotation(fz_context* ctx, int page, int objectNumber, const AnnotationList& list);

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
    void dropEntries(fz_context* ctx, int page);
    static void dropAnnotations(fz_context* ctx, std::unordered_map<int, AnnotationList>& lists);
    std::vector<Entry> m_entries;
    struct PageAnnotations {
        std::unordered_map<int, AnnotationList> lists;  // by object number
        std::uint64_t lastUse = 0;
    };
    std::unordered_map<int, PageAnnotations> m_annotations;  // by page
    std::uint64_t m_clock = 0;
};

} // namespace kestrin::pdfdetail
