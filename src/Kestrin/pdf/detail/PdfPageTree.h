#pragma once

#include "pdf/detail/PdfContext.h"

#include <vector>

namespace kestrin::pdfdetail {

// The number of pages a document really has. MuPDF takes /Count of the page tree's root on
// trust, so a damaged or hostile file can claim millions of pages it does not hold, and
// everything that goes through the pages would work through all of them. The tree is walked
// once, without recursion and visiting each node once (so loops and shared subtrees end);
// the answer is the smaller of /Count and the pages found. The caller holds the document
// mutex; MuPDF errors propagate to the caller's guard.
int countPages(fz_context* ctx, pdf_document* doc);

// The page objects found by the same walk, in document order, at most limit of them. The
// references are borrowed from the document.
std::vector<pdf_obj*> pageObjects(fz_context* ctx, pdf_document* doc, int limit);

} // namespace kestrin::pdfdetail
