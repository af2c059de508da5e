/*
 * Turns a document's outline into a tree of items. read() fetches the page count and the outline
 * root, then readItem and readChildren call each other depth first along /First and /Next, while
 * readDestination fills in page and point. They share one Walk, whose page count must be set
 * before a destination is checked and whose visited set and item count span the whole tree.
 */
#include "pdf/detail/PdfOutlineReader.h"

#include "pdf/detail/PdfObjects.h"
#include "pdf/detail/PdfPageGeometry.h"

#include <cstring>
#include <set>

namespace kestrin::pdfdetail {

namespace {

struct Walk {
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    int pageCount = 0;
    int items = 0;
    std::set<int> visited;
};

std::optional<double> number(fz_context* ctx, pdf_obj* obj) {
    if (pdf_is_number(ctx, obj)) {
        return pdf_to_real(ctx, obj);
    }
    return std::nullopt;
}

// The destination array of an entry: /Dest, or the /D of a GoTo action; named destinations
// are looked up.
pdf_obj* destinationArray(Walk& w, pdf_obj* entry) {
    fz_context* ctx = w.ctx;
    pdf_obj* dest = pdf_dict_get(ctx, entry, PDF_NAME(Dest));
    if (!dest) {
        pdf_obj* action = pdf_dict_get(ctx, entry, PDF_NAME(A));
        // An action of another type leaves the destination null. A missing /A needs no test, since
        // MuPDF's accessors answer null for null.
        if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo))) {
            dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        }
    }
    if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest)) {
        pdf_obj* found = nullptr;
        guarded(ctx, [&] { found = pdf_lookup_dest(ctx, w.doc, dest); });
        dest = found;
    }
    // A named destination may lead to a dictionary that wraps the array in /D.
    if (pdf_is_dict(ctx, dest)) {
        dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
    }
    return pdf_is_array(ctx, dest) ? dest : nullptr;
}

void readDestination(Walk& w, pdf_obj* entry, PdfOutlineItem& item) {
    fz_context* ctx = w.ctx;
    pdf_obj* dest = destinationArray(w, entry);
    if (!dest) {
        return;
    }
    pdf_obj* target = pdf_array_get(ctx, dest, 0);
    // Stays -1 when the target is neither a number nor a page that can be looked up, and the range
    // check below then rejects it. A number is used as a zero-based page index.
    int index = -1;
    if (pdf_is_int(ctx, target)) {
        index = pdf_to_int(ctx, target);
    } else if (pdf_is_dict(ctx, target)) {
        guarded(ctx, [&] { index = pdf_lookup_page_number(ctx, w.doc, target); });
    }
    if (index < 0 || index >= w.pageCount) {
        return;
    }
    pdf_obj* page = nullptr;
    if (!guarded(ctx, [&] { page = pdf_lookup_page_obj(ctx, w.doc, index); })) {
        return;
    }
    // MuPDF numbers a page dictionary that hangs outside the page tree too.
    if (pdf_is_dict(ctx, target) && pdf_resolve_indirect(ctx, page) != pdf_resolve_indirect(ctx, target)) {
        return;
    }
    item.pageIndex = index;
    const fz_rect crop = PdfPageGeometry::of(ctx, page).cropBox;
    const char* kind = pdf_to_name(ctx, pdf_array_get(ctx, dest, 1));
    auto at = [&](int i) { return number(ctx, pdf_array_get(ctx, dest, i)); };
    std::optional<double> x;
    std::optional<double> y;
    // Operands start at index 2, after the page and the kind. /XYZ has left, top; /FitR has left,
    // bottom, right, top, so its top is at 5.
    if (!std::strcmp(kind, "XYZ")) {
        x = at(2);
        y = at(3);
    } else if (!std::strcmp(kind, "FitH") || !std::strcmp(kind, "FitBH")) {
        y = at(2);
    } else if (!std::strcmp(kind, "FitV") || !std::strcmp(kind, "FitBV")) {
        x = at(2);
    } else if (!std::strcmp(kind, "FitR")) {
        x = at(2);
        y = at(5);
    }
    // A missing coordinate falls back to the crop box's left or top edge: /XYZ null 700 gives
    // (crop.x0, 700). With neither, as for /Fit, the item has a page but no point.
    if (x || y) {
        item.point = QPointF(x.value_or(crop.x0), y.value_or(crop.y1));
    }
}

PdfOutlineItem readItem(Walk& w, pdf_obj* entry, int depth);

void readChildren(Walk& w, pdf_obj* parent, int depth, PdfOutlineItem& item) {
    fz_context* ctx = w.ctx;
    if (depth >= PdfOutlineReader::kMaxDepth) {
        return;
    }
    for (pdf_obj* child = pdf_dict_get(ctx, parent, PDF_NAME(First)); pdf_is_dict(ctx, child);
         child = pdf_dict_get(ctx, child, PDF_NAME(Next))) {
        const int num = pdf_to_num(ctx, child);
        // Direct objects have number 0 and cannot be recorded, so the item limit is what bounds
        // them. An entry reachable twice is kept where it was first met.
        if ((num != 0 && !w.visited.insert(num).second) || w.items >= PdfOutlineReader::kMaxItems) {
            break;
        }
        ++w.items;
        item.children.push_back(readItem(w, child, depth + 1));
    }
}

// Also reads the outline root, whose children are the top-level entries.
PdfOutlineItem readItem(Walk& w, pdf_obj* entry, int depth) {
    PdfOutlineItem item;
    item.title = PdfObjects::read(w.ctx, pdf_dict_get(w.ctx, entry, PDF_NAME(Title))).toText();
    readDestination(w, entry, item);
    readChildren(w, entry, depth, item);
    return item;
}

} // namespace

std::optional<PdfOutlineItem> PdfOutlineReader::read(fz_context* ctx, pdf_document* doc) {
    Walk w;
    w.ctx = ctx;
    w.doc = doc;
    pdf_obj* root = nullptr;
    if (!guarded(ctx, [&] {
            w.pageCount = pdf_count_pages(ctx, doc);
            root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Outlines");
        })) {
        return std::nullopt;
    }
    if (!pdf_is_dict(ctx, root)) {
        return std::nullopt;
    }
    // Marks the root as seen, so an entry that links back to it ends its chain.
    w.visited.insert(pdf_to_num(ctx, root));
    return readItem(w, root, 0);
}

} // namespace kestrin::pdfdetail
