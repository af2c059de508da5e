#include "pdf/detail/PdfContext.h"

#include <cstdlib>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kestrin::pdfdetail {

namespace {

std::mutex g_locks[FZ_LOCK_MAX];

// Whether this thread holds MuPDF's allocation lock.
thread_local bool t_holdsAllocLock = false;

void lockMuPdf(void*, int lock) {
    g_locks[lock].lock();
    if (lock == FZ_LOCK_ALLOC) {
        t_holdsAllocLock = true;
    }
}

void unlockMuPdf(void*, int lock) {
    if (lock == FZ_LOCK_ALLOC) {
        t_holdsAllocLock = false;
    }
    g_locks[lock].unlock();
}

// MuPDF calls every allocation and release holding its allocation lock, which also guards
// every reference count and the store, only so that the store can be emptied when memory runs
// out; malloc is thread-safe on its own. Held through malloc (and through the kernel's mapping
// and unmapping of large blocks), it made threads recording and rasterising side by side queue
// behind each other, most of all on a loaded machine. It is let go for the call and taken back
// before MuPDF goes on, so a failed allocation still empties the store under the lock.
template <typename Call>
auto outsideAllocLock(Call&& call) {
    if (!t_holdsAllocLock) {
        return call();
    }
    unlockMuPdf(nullptr, FZ_LOCK_ALLOC);
    auto result = call();
    lockMuPdf(nullptr, FZ_LOCK_ALLOC);
    return result;
}

void* allocate(void*, size_t size) {
    return outsideAllocLock([&] { return std::malloc(size); });
}

void* reallocate(void*, void* old, size_t size) {
    return outsideAllocLock([&] { return std::realloc(old, size); });
}

void release(void*, void* block) {
    outsideAllocLock([&] {
        std::free(block);
        return true;
    });
}

// MuPDF reports every error and warning on stderr; the layer reports them as results instead.
void quiet(void*, const char*) {}

// MuPDF's cache of decoded fonts and images; its default of 256 MiB let a long document's
// images alone take more memory than the whole program should. Paging through a long drawing
// set fills it with the undecoded image data of every page passed, which a page shown again
// reads back from the file at little cost; the fonts and the decoded images of the pages in
// view fit well within this.
constexpr size_t kStoreBytes = size_t(32) << 20;

fz_context* makeBaseContext() {
#if defined(__GLIBC__)
    // Large blocks (pixmaps, tiles, display lists) are mapped and unmapped at every use rather
    // than kept in the arena that freed them, which is what made an arena per render thread
    // hold their high water marks. With that, render threads get arenas of their own: shared
    // with the main thread, their allocations held it up waiting for the arena's lock.
    mallopt(M_ARENA_MAX, 16);
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
#endif
    static const fz_locks_context locks{nullptr, lockMuPdf, unlockMuPdf};
    static const fz_alloc_context alloc{nullptr, allocate, reallocate, release};
    fz_context* ctx = fz_new_context(&alloc, &locks, kStoreBytes);
    if (ctx) {
        fz_set_error_callback(ctx, quiet, nullptr);
        fz_set_warning_callback(ctx, quiet, nullptr);
    }
    return ctx;
}

// Never dropped: thread contexts may outlive any static destructor order.
fz_context* baseContext() {
    static fz_context* base = makeBaseContext();
    return base;
}

struct ThreadContext {
    fz_context* ctx = nullptr;
    ThreadContext() {
        if (fz_context* base = baseContext()) {
            ctx = fz_clone_context(base);
            if (ctx) {
                fz_set_error_callback(ctx, quiet, nullptr);
                fz_set_warning_callback(ctx, quiet, nullptr);
            }
        }
    }
    ~ThreadContext() {
        if (ctx) {
            fz_drop_context(ctx);
        }
    }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;
};

} // namespace

fz_context* threadContext() {
    thread_local ThreadContext context;
    return context.ctx;
}

} // namespace kestrin::pdfdetail
