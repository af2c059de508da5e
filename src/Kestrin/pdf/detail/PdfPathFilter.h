#pragma once

#include "pdf/detail/PdfContext.h"

namespace kestrin::pdfdetail {

// Keeps one long path from holding a render: MuPDF's rasteriser cannot be stopped within a
// path, and a path of a million points may take minutes at a high zoom. The paths a draw device
// made by `newDrawDevice` is given are simplified to its pixels first: points closer than a
// quarter pixel to the last one kept are merged, and runs of points that stay beyond one side
// of the drawn area (with room for the pen) are cut short, which draws the same pixels there.
// Dashed strokes pass as they are (their dashes follow the path's length). Walking a long path
// checks `cookie` and stops the render when it is aborted.
class PdfPathFilter {
public:
    // A draw device into `pixmap` whose paths are filtered for the pixels of `area`.
    static fz_device* newDrawDevice(fz_context* ctx, fz_pixmap* pixmap, fz_irect area, fz_cookie* cookie);
};

} // namespace kestrin::pdfdetail
