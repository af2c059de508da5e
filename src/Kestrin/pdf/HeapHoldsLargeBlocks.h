#pragma once

namespace kestrin {

// While one lives, large blocks freed by the program stay in the heap for the next allocation,
// where the PDF layer otherwise has them go straight back to the system. For work that takes
// and frees the same large buffers over and over (Qt's PDF writer takes fresh buffers of about
// 16 MB for every page): each time the system hands them out again their pages are faulted in
// anew, at tens of microseconds each on a virtual machine. The heap gives the memory back at
// its first trim after the last one ends.
class HeapHoldsLargeBlocks {
public:
    HeapHoldsLargeBlocks();
    ~HeapHoldsLargeBlocks();
    HeapHoldsLargeBlocks(const HeapHoldsLargeBlocks&) = delete;
    HeapHoldsLargeBlocks& operator=(const HeapHoldsLargeBlocks&) = delete;
};

} // namespace kestrin
