#pragma once

#include "pdf/detail/PdfContext.h"

namespace kestrin::pdfdetail {

// Boxes, rotation and transform of a page dictionary, as MuPDF itself lays the page out.
struct PdfPageGeometry {
    fz_rect mediaBox = {0, 0, 612, 792};  // user space
    fz_rect cropBox = {0, 0, 612, 792};   // user space, within the media box
    int rotation = 0;                     // 0, 90, 180, 270
    fz_matrix ctm = fz_identity;          // user space to device space
    fz_rect deviceBounds = {0, 0, 612, 792};

    // Never fails: a page MuPDF cannot lay out reads as an unrotated US Letter page.
    static PdfPageGeometry of(fz_context* ctx, pdf_obj* page);
};

// Only the transform and the shown bounds of a page dictionary, the same as PdfPageGeometry's
// (with the same fallback) for a third of the look-ups.
struct PdfPageFrame {
    fz_matrix ctm = fz_identity;
    fz_rect deviceBounds = {0, 0, 612, 792};

    static PdfPageFrame of(fz_context* ctx, pdf_obj* page);
};

// 0, 90, 180 or 270 for any whole number of degrees, as MuPDF snaps /Rotate.
int snapRotation(int degrees);

} // namespace kestrin::pdfdetail
