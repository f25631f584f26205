/*
 * Replaces the program's global operator new and delete so that a test can count the heap
 * allocations made between Begin and End. Every form of new goes through one of two helpers, which
 * count first and then take memory from the C runtime. The count covers all threads, but not frees
 * or direct malloc calls.
 */
#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant initialisation makes both atomics usable by allocations that run before main.
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};

void Count() {
    // Relaxed order is enough, as the counter publishes no other data.
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(std::size_t n) noexcept {
    Count();
    // malloc(0) may return null, which OrThrow would report as out of memory.
    return std::malloc(n ? n : 1);
}

void* AllocateAligned(std::size_t n, std::align_val_t a) noexcept {
    Count();
    const std::size_t align = static_cast<std::size_t>(a);
    // Rounds up to a multiple of the alignment, as aligned_alloc may demand: 20 bytes at 16 become
    // (20 + 15) / 16 * 16 = 32. Zero stays zero and is replaced by one full alignment unit below.
    n = (n + align - 1) / align * align;
#ifdef _WIN32
    return _aligned_malloc(n ? n : align, align);
#else
    return std::aligned_alloc(align, n ? n : align);
#endif
}

void FreeAligned(void* p) noexcept {
#ifdef _WIN32
    // Blocks from _aligned_malloc must not go to free, so the aligned deletes need their own path.
    _aligned_free(p);
#else
    std::free(p);
#endif
}

// Only the throwing forms pass through here; the nothrow forms hand null to the caller.
void* OrThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

namespace tl::test {
void AllocationCounter::Begin() {
    // Cleared before counting starts, so a repeated Begin restarts from zero.
    g_allocations = 0;
    g_counting = true;
}
uint64_t AllocationCounter::End() {
    g_counting = false;
    return g_allocations.load();
}
}  // namespace tl::test

void* operator new(std::size_t n) { return OrThrow(Allocate(n)); }
void* operator new[](std::size_t n) { return OrThrow(Allocate(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

void* operator new(std::size_t n, std::align_val_t a) { return OrThrow(AllocateAligned(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return OrThrow(AllocateAligned(n, a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(n, a);
}
void operator delete(void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { FreeAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(p); }
