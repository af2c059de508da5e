/*
 * Reads a page's boxes, rotation and transform under guarded(), into locals first, so a failure
 * part way leaves the defaults whole.
 */
#include "pdf/detail/PdfPageGeometry.h"

namespace kestrin::pdfdetail {

int snapRotation(int degrees) {
    // The added 360 makes negative angles positive: -90 becomes 270.
    int r = ((degrees % 360) + 360) % 360;
    // Rounds to the nearest quarter turn: 100 gives 90, while 350 gives 360, which the next line
    // turns into 0.
    r = 90 * ((r + 45) / 90);
    return r >= 360 ? 0 : r;
}

PdfPageGeometry PdfPageGeometry::of(fz_context* ctx, pdf_obj* page) {
    PdfPageGeometry g;
    fz_rect media = g.mediaBox;
    fz_rect visible = g.cropBox;
    fz_matrix ctm = fz_identity;
    int rotate = 0;
    const bool ok = guarded(ctx, [&] {
        media = pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(MediaBox)));
        rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
        pdf_page_obj_transform(ctx, page, &visible, &ctm);
    });
    if (!ok) {
        return g;
    }
    // An empty or missing media box becomes US Letter.
    if (fz_is_empty_rect(media)) {
        media = fz_make_rect(0, 0, 612, 792);
    }
    g.mediaBox = media;
    g.cropBox = visible;
    g.rotation = snapRotation(rotate);
    g.ctm = ctm;
    g.deviceBounds = fz_transform_rect(visible, ctm);
    return g;
}

PdfPageFrame PdfPageFrame::of(fz_context* ctx, pdf_obj* page) {
    PdfPageFrame f;
    fz_rect visible = f.deviceBounds;
    fz_matrix ctm = fz_identity;
    if (guarded(ctx, [&] { pdf_page_obj_transform(ctx, page, &visible, &ctm); })) {
        f.ctm = ctm;
        f.deviceBounds = fz_transform_rect(visible, ctm);
    }
    return f;
}

} // namespace kestrin::pdfdetail
