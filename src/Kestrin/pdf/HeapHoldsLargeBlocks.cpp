#include "pdf/HeapHoldsLargeBlocks.h"

#include "pdf/detail/PdfContext.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrin {

namespace {

std::mutex g_mutex;
int g_holders = 0;

#if defined(__GLIBC__)
// glibc's own defaults for the trim threshold and the top pad.
constexpr int kDefaultTrimThreshold = 128 * 1024;
constexpr int kDefaultTopPad = 128 * 1024;
// Room for the largest blocks held, and for two of them at the heap's top.
constexpr int kHeldBlock = 32 << 20;
constexpr int kHeldTop = 64 << 20;
#endif

} // namespace

HeapHoldsLargeBlocks::HeapHoldsLargeBlocks() {
    // The layer sets its allocator rules when its first context is made: made now, they
    // cannot come after these and undo them.
    pdfdetail::threadContext();
    std::lock_guard lock(g_mutex);
    if (g_holders++ == 0) {
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, kHeldBlock);
        mallopt(M_TRIM_THRESHOLD, kHeldTop);
        mallopt(M_TOP_PAD, kHeldTop);
#endif
    }
}

HeapHoldsLargeBlocks::~HeapHoldsLargeBlocks() {
    std::lock_guard lock(g_mutex);
    if (--g_holders == 0) {
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, pdfdetail::kMmapThreshold);
        mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
        mallopt(M_TOP_PAD, kDefaultTopPad);
#endif
    }
}

} // namespace kestrin
