// The tonelathe tool's heap allocation hook. Linking allocation_probe.cpp
// into an executable replaces malloc, calloc, realloc, the aligned C forms and
// every global operator new and delete for the whole process, so that a
// plug-in library using the shared C and C++ runtimes allocates through it.
// Counts are per thread: only the thread that began counting is counted.
// It lives with the tool, not in a library: an archive member that defines
// malloc would be pulled into every executable that calls malloc.
#pragma once

#include <cstdint>

#include "tools/host/host_check.h"

namespace tl::host {

class AllocationProbe final : public AllocationCounter {
public:
    // False where the hook cannot be installed (no glibc, or a sanitizer that
    // owns the allocator); Begin and End then count nothing.
    static bool Installed();
    void Begin() override;
    uint64_t End() override;
};

}  // namespace tl::host
