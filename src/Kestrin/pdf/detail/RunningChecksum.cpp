/*
 * Computes a 64-bit checksum over data that arrives in pieces of any size. add() passes full
 * blocks to addBlocks() and keeps the remainder pending, so the result does not depend on how the
 * data was split; value() folds the state into one number.
 */
#include "pdf/detail/RunningChecksum.h"

#include <algorithm>
#include <cstring>

namespace kestrin::pdfdetail {

// Sums of sums make order count: words 1, 2 in a lane give 1 + 3 = 4, but 2, 1 give 2 + 3 = 5.
// Overflow wraps, as unsigned arithmetic does.
void RunningChecksum::addBlocks(const unsigned char* data, std::size_t blocks) {
    std::array<uint64_t, 4> sums = m_sums;
    std::array<uint64_t, 4> sumsOfSums = m_sumsOfSums;
    for (std::size_t b = 0; b < blocks; ++b, data += kBlock) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            uint64_t word = 0;
            std::memcpy(&word, data + 8 * lane, sizeof word);
            sums[lane] += word;
            sumsOfSums[lane] += sums[lane];
        }
    }
    m_sums = sums;
    m_sumsOfSums = sumsOfSums;
}

void RunningChecksum::add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    m_size += size;
    if (m_pendingSize > 0) {
        const std::size_t taken = std::min(size, kBlock - m_pendingSize);
        std::memcpy(m_pending.data() + m_pendingSize, bytes, taken);
        m_pendingSize += taken;
        bytes += taken;
        size -= taken;
        if (m_pendingSize < kBlock) {
            return;
        }
        addBlocks(m_pending.data(), 1);
        m_pendingSize = 0;
    }
    addBlocks(bytes, size / kBlock);
    m_pendingSize = size % kBlock;
    std::memcpy(m_pending.data(), bytes + size - m_pendingSize, m_pendingSize);
}

// Pads a copy, so adding may go on afterwards.
uint64_t RunningChecksum::value() const {
    RunningChecksum last = *this;
    if (last.m_pendingSize > 0) {
        std::fill(last.m_pending.begin() + std::ptrdiff_t(last.m_pendingSize), last.m_pending.end(), 0);
        last.addBlocks(last.m_pending.data(), 1);
    }
    // Folds the eight sums and the size into one word, each step a multiply by an odd number.
    constexpr uint64_t kPrime = 0x100000001B3ULL;
    // Starting from the size tells real trailing zeros from padding.
    uint64_t h = m_size;
    for (std::size_t lane = 0; lane < 4; ++lane) {
        h = (h ^ last.m_sums[lane]) * kPrime;
        h = (h ^ last.m_sumsOfSums[lane]) * kPrime;
    }
    return h;
}

} // namespace kestrin::pdfdetail
