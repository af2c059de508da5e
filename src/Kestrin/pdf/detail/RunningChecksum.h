#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrin::pdfdetail {

// A checksum of a run of bytes given in slices of any size, for telling whether a file holds
// exactly what was written to it (its size is compared apart). Four Fletcher sums side by side
// over 64-bit words: a changed, lost or moved word changes it, and it costs about two thirds
// of an instruction a byte, a sixth of Adler-32's, which was a large part of saving a big file.
class RunningChecksum {
public:
    void add(const void* data, std::size_t size);
    // Of everything added so far; adding more afterwards goes on from there.
    uint64_t value() const;

private:
    static constexpr std::size_t kBlock = 32; // one word for each sum

    void addBlocks(const unsigned char* data, std::size_t blocks);

    std::array<uint64_t, 4> m_sums{};
    std::array<uint64_t, 4> m_sumsOfSums{};
    std::array<unsigned char, kBlock> m_pending{};
    std::size_t m_pendingSize = 0;
    uint64_t m_size = 0;
};

} // namespace kestrin::pdfdetail
