#include "tools/tonelathe/allocation_probe.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// The hook forwards to glibc's own entry points, so the heap stays glibc's
// and blocks may cross between hooked and unhooked code freely. Sanitizers
// replace the allocator themselves and must keep it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TL_ALLOCATION_PROBE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TL_ALLOCATION_PROBE 0
#endif
#endif
#if !defined(TL_ALLOCATION_PROBE)
#if defined(__GLIBC__)
#define TL_ALLOCATION_PROBE 1
#else
#define TL_ALLOCATION_PROBE 0
#endif
#endif

namespace {
// Constant-initialised, so reading them from inside malloc needs no
// allocation of its own, on any thread, at any time.
thread_local bool t_counting = false;
thread_local uint64_t t_allocations = 0;

inline void Count() {
    if (t_counting) ++t_allocations;
}
}  // namespace

#if TL_ALLOCATION_PROBE

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size) noexcept {
    Count();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) noexcept {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) noexcept {
    Count();
    return __libc_realloc(block, size);
}
void free(void* block) noexcept { __libc_free(block); }
void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
void* memalign(std::size_t alignment, std::size_t size) noexcept {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size) noexcept {
    Count();
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr) return 12;  // ENOMEM
    *block = p;
    return 0;
}
}  // extern "C"

namespace {
void* Allocate(std::size_t size) noexcept {
    Count();
    return __libc_malloc(size ? size : 1);
}
void* AllocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    Count();
    return __libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1);
}
void* OrThrow(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t n) { return OrThrow(Allocate(n)); }
void* operator new[](std::size_t n) { return OrThrow(Allocate(n)); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return OrThrow(AllocateAligned(n, a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return OrThrow(AllocateAligned(n, a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return AllocateAligned(n, a);
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free(p); }

#endif  // TL_ALLOCATION_PROBE

namespace tl::host {

#if TL_ALLOCATION_PROBE
namespace {
// Called through volatile pointers so that the compiler cannot drop the
// allocations of the self-test.
char* (*volatile g_duplicate)(const char*) = &strdup;
void* (*volatile g_new)(std::size_t) = &::operator new;
void (*volatile g_delete)(void*) = &::operator delete;

// The C library allocating on its own behalf (strdup) and the C++ runtime's
// operator new must both be seen, or the hook is not in place (another
// allocator, such as a memory checker's, took precedence).
bool SelfTest() {
    AllocationProbe probe;
    probe.Begin();
    char* text = g_duplicate("probe");
    void* block = g_new(24);
    const uint64_t seen = probe.End();
    std::free(text);
    g_delete(block);
    return seen >= 2;
}
}  // namespace

bool AllocationProbe::Installed() {
    static const bool installed = SelfTest();
    return installed;
}
#else
bool AllocationProbe::Installed() { return false; }
#endif

void AllocationProbe::Begin() {
    t_allocations = 0;
    t_counting = true;
}

uint64_t AllocationProbe::End() {
    t_counting = false;
    return t_allocations;
}

}  // namespace tl::host
