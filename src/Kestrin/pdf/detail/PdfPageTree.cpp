/*
 * Lists a document's pages by walking the page tree from the trailer with an explicit stack.
 * Counting uses the same walk with the claimed count as its limit, so it stops at that many pages
 * or when the tree runs out.
 */
#include "pdf/detail/PdfPageTree.h"

#include <unordered_set>
#include <vector>

namespace kestrin::pdfdetail {

int countPages(fz_context* ctx, pdf_document* doc) {
    const int claimed = pdf_count_pages(ctx, doc);
    if (claimed <= 0) {
        return claimed;
    }
    return static_cast<int>(pageObjects(ctx, doc, claimed).size());
}

std::vector<pdf_obj*> pageObjects(fz_context* ctx, pdf_document* doc, int limit) {
    std::vector<pdf_obj*> pages;
    if (limit <= 0) {
        return pages;
    }
    pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages");
    std::unordered_set<int> visited;
    std::vector<pdf_obj*> pending{root};
    while (!pending.empty() && int(pages.size()) < limit) {
        pdf_obj* node = pending.back();
        pending.pop_back();
        if (!pdf_is_dict(ctx, node)) {
            continue;
        }
        const int number = pdf_to_num(ctx, node);
        // A direct object has number 0 and cannot be told apart by it, so only numbered objects
        // are remembered.
        if (number != 0 && !visited.insert(number).second) {
            continue;
        }
        // A node is an inner node the way MuPDF's page lookup decides it: /Type /Pages, or
        // no /Type and a /Kids array. Everything else is a page.
        pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
        pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
        const bool inner = pdf_name_eq(ctx, type, PDF_NAME(Pages)) || (!type && pdf_is_array(ctx, kids));
        if (!inner) {
            pages.push_back(node);
            continue;
        }
        const int count = pdf_array_len(ctx, kids);
        // Pushed last to first because the stack pops from its end: kids A, B, C go in as C, B, A,
        // and A's whole subtree is walked before B.
        for (int i = count - 1; i >= 0; --i) {
            pending.push_back(pdf_array_get(ctx, kids, i));
        }
    }
    return pages;
}

} // namespace kestrin::pdfdetail
