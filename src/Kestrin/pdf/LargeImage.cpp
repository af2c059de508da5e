#include "pdf/LargeImage.h"

#include <algorithm>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kestrin {

QImage newLargeImage(const QSize& size, QImage::Format format) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    const std::size_t bytes = std::size_t(std::max(size.width(), 0)) * 4 * std::size_t(std::max(size.height(), 0));
    if (bytes < kHuge) {
        return QImage(size, format);
    }
    // The last stretch is rounded up when that wastes at most a quarter.
    std::size_t reserved = (bytes + kHuge - 1) & ~(kHuge - 1);
    if (reserved - bytes > bytes / 4) {
        reserved = bytes & ~(kHuge - 1);
    }
    void* memory = nullptr;
    if (posix_memalign(&memory, kHuge, std::max(bytes, reserved)) != 0) {
        return {};
    }
    madvise(memory, reserved, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
    // Every pixel is written at once: its pages come in one call rather than a fault each,
    // which a virtual machine makes costly even where huge pages are refused. Older kernels
    // refuse the advice and the pages come as before.
    madvise(memory, bytes, MADV_POPULATE_WRITE);
#endif
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), qsizetype(size.width()) * 4, format,
                  [](void* info) { std::free(info); }, memory);
#else
    return QImage(size, format);
#endif
}

} // namespace kestrin
