#include "pdf/detail/PdfSavePreflight.h"

#include "pdf/detail/PdfObjects.h"

#include <algorithm>
#include <vector>

namespace kestrin::pdfdetail {

namespace {

bool isEmptyName(fz_context* ctx, pdf_obj* obj) {
    return !pdf_is_indirect(ctx, obj) && pdf_is_name(ctx, obj) && pdf_to_name(ctx, obj)[0] == '\0';
}

bool isContainer(fz_context* ctx, pdf_obj* obj) {
    return !pdf_is_indirect(ctx, obj) && (pdf_is_dict(ctx, obj) || pdf_is_array(ctx, obj));
}

// A stream's /Length that is a reference must end in a number; one that leads back to the
// stream, or to anything else, is replaced by the length MuPDF reads the stream with.
bool mendLength(fz_context* ctx, pdf_document* doc, int num, pdf_obj* obj) {
    bool mended = false;
    fz_var(mended);
    fz_try(ctx) {
        pdf_obj* length = pdf_dict_get(ctx, obj, PDF_NAME(Length));
        if (pdf_is_indirect(ctx, length)) {
            pdf_obj* target = pdf_resolve_indirect_chain(ctx, length);
            if (!target || pdf_is_indirect(ctx, target) || !pdf_is_number(ctx, target)) {
                const int64_t size = int64_t(PdfObjects::storedStreamLength(ctx, doc, num).value_or(0));
                pdf_dict_put_int(ctx, obj, PDF_NAME(Length), size);
                mended = true;
            }
        }
    }
    fz_catch(ctx) {
        mended = false;
    }
    return mended;
}

// The walk's state, kept by the caller: a MuPDF error leaves the walk by longjmp, and the
// containers it marked must be unmarked whatever happened.
struct Walk {
    struct Frame {
        pdf_obj* container;
        int next;
    };
    std::vector<Frame> path;
    std::vector<pdf_obj*> marked;  // every container met, marked with MuPDF's own flag

    void unmarkAll(fz_context* ctx) {
        for (pdf_obj* container : marked) {
            pdf_unmark_obj(ctx, container);
        }
        marked.clear();
        path.clear();
    }

    bool onPath(pdf_obj* container) const {
        return std::any_of(path.begin(), path.end(), [&](const Frame& f) { return f.container == container; });
    }
};

// Walks what `root` holds directly (references are roots of their own), without recursion:
// an entry that holds a container it sits in becomes null, and empty names are noted. A
// container's mark says it was met; only one met again, which a parsed file never has, is
// looked for on the path, so the walk costs no lookups.
void walkDirect(fz_context* ctx, pdf_obj* root, Walk& walk, PdfSavePreflight::Findings& findings) {
    if (!isContainer(ctx, root) || pdf_mark_obj(ctx, root)) {
        return;
    }
    walk.marked.push_back(root);
    std::vector<Walk::Frame>& path = walk.path;
    path.push_back({root, 0});
    while (!path.empty()) {
        Walk::Frame& frame = path.back();
        pdf_obj* container = frame.container;
        const bool dict = pdf_is_dict(ctx, container);
        const int count = dict ? pdf_dict_len(ctx, container) : pdf_array_len(ctx, container);
        if (frame.next >= count) {
            path.pop_back();
            continue;
        }
        const int i = frame.next++;
        if (dict && isEmptyName(ctx, pdf_dict_get_key(ctx, container, i))) {
            findings.emptyNames = true;
        }
        pdf_obj* child = dict ? pdf_dict_get_val(ctx, container, i) : pdf_array_get(ctx, container, i);
        if (isEmptyName(ctx, child)) {
            findings.emptyNames = true;
        }
        if (!isContainer(ctx, child)) {
            continue;
        }
        if (!pdf_mark_obj(ctx, child)) {
            walk.marked.push_back(child);
            path.push_back({child, 0});
        } else if (walk.onPath(child)) {
            if (dict) {
                pdf_dict_put_val_null(ctx, container, i);
            } else {
                pdf_array_put(ctx, container, i, PDF_NULL);
            }
            ++findings.cyclesBroken;
        }
    }
}

} // namespace

PdfSavePreflight::Findings PdfSavePreflight::prepare(fz_context* ctx, pdf_document* doc) {
    Findings findings;
    Walk state;
    int count = 0;
    guarded(ctx, [&] { count = pdf_xref_len(ctx, doc); });
    auto walk = [&](pdf_obj* root) {
        guarded(ctx, [&] { walkDirect(ctx, root, state, findings); });
        state.unmarkAll(ctx);
    };
    pdf_obj* trailer = nullptr;
    guarded(ctx, [&] { trailer = pdf_trailer(ctx, doc); });
    walk(trailer);
    for (int num = 1; num < count; ++num) {
        pdf_obj* obj = nullptr;
        bool stream = false;
        // An object that cannot be read is the writer's to skip, as it always has been.
        if (!guarded(ctx, [&] { obj = pdf_load_object(ctx, doc, num); }) || !obj) {
            continue;
        }
        guarded(ctx, [&] { stream = pdf_obj_num_is_stream(ctx, doc, num); });
        if (stream && mendLength(ctx, doc, num, obj)) {
            ++findings.lengthsMended;
        }
        walk(obj);
        pdf_drop_obj(ctx, obj);
    }
    return findings;
}

} // namespace kestrin::pdfdetail
