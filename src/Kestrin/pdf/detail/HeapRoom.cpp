#include "pdf/detail/HeapRoom.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kestrin::pdfdetail {

namespace {

// Well below the block size from which the held heap maps blocks of their own.
constexpr std::size_t kMostRoom = std::size_t(16) << 20;

} // namespace

HeapRoom::HeapRoom(std::size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__)
#if !defined(MADV_POPULATE_WRITE)
    constexpr int MADV_POPULATE_WRITE = 23;
#endif
    bytes = std::min(bytes, kMostRoom);
    if (bytes == 0) {
        return;
    }
    // Below the held mapping threshold, the block comes from this thread's heap, and back there
    // it stays for the small blocks that follow.
    void* block = std::malloc(bytes);
    if (!block) {
        return;
    }
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(page - 1);
    if (end > first) {
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
    }
    std::free(block);
#else
    (void)bytes;
#endif
}

} // namespace kestrin::pdfdetail
