// Counts heap allocations made between Begin and End, for tests that prove a
// path never allocates. Linking this in replaces every form of the global
// operator new and delete for the whole test executable, so that each pair
// agrees on its allocator (sanitizers check that they do).
#pragma once

#include <cstdint>

namespace tl::test {

class AllocationCounter {
public:
    // Starts counting from zero.
    static void Begin();
    // Stops counting and returns what was counted since Begin.
    static uint64_t End();
};

}  // namespace tl::test
