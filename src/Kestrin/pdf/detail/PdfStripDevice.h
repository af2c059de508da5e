#pragma once

#include "pdf/detail/PdfContext.h"

namespace kestrin::pdfdetail {

// A device that records a page into its whole display list and, beside it, into one list per
// horizontal strip of the page holding only what may show in that strip.
//
// MuPDF passes every node of a list on every replay, culled or not, and takes its global lock
// for each path it passes, so replays of one page's rows on several threads cost each row the
// whole page and queue on that lock. A row replayed from its strip's list passes only its own
// nodes, with the same pixels: drawing operations go to every strip their bounds (grown by
// `margin`) reach; clips, groups, masks and tiles to all strips, and everything inside a mask
// or a tile too. Strip i covers y from i * stripHeight to (i + 1) * stripHeight in the space the
// page is recorded in. `whole` may be null (strips alone). The targets (`count` strips) must
// outlive the device, which drops none of them. Throws as MuPDF does.
fz_device* newStripDevice(fz_context* ctx, fz_device* whole, fz_device* const* strips, int count, float stripHeight,
                          float margin);

// A device that passes everything to `*target`, which may change between calls, and widens
// `*reached` by the bounds of every drawing operation (to the infinite rect once a tile is
// drawn). Closing it closes no target: they are their owner's. Throws as MuPDF does.
fz_device* newForwardingDevice(fz_context* ctx, fz_device* const* target, fz_rect* reached);

} // namespace kestrin::pdfdetail
