#pragma once

#include "pdf/HeapHoldsLargeBlocks.h"

#include <cstddef>

namespace kestrin::pdfdetail {

// Fresh heap for the calling thread's next allocations, faulted in with one call while one
// lives: reading thousands of objects takes megabytes of small blocks, and a heap that grows
// for them faults its pages in one by one, at about ten microseconds each on a virtual machine.
// At most 16 MiB; where the system cannot fault memory in at once, nothing is done.
class HeapRoom {
public:
    explicit HeapRoom(std::size_t bytes);
    HeapRoom(const HeapRoom&) = delete;
    HeapRoom& operator=(const HeapRoom&) = delete;

private:
    // Keeps the room in the heap until the work is done: freed, it would go back at once.
    HeapHoldsLargeBlocks m_held;
};

} // namespace kestrin::pdfdetail
