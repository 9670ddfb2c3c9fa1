/*
 * Feeds one process-wide counter in one of two ways, chosen at compile time. Under the address
 * sanitizer a hook adds one for each allocation it is told of. Otherwise the global operator new
 * forms are replaced: they count, then take memory from malloc or aligned_alloc, and the matching
 * deletes give it back with free.
 */
#include "platform/AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's hook (its allocator_interface.h, which not every toolchain ships).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
#endif

namespace {
// Constant-initialized, so allocations made by static constructors are counted whatever order
// those run in.
std::atomic<int64_t> gAllocations{0};
}  // namespace

#if defined(__SANITIZE_ADDRESS__)

namespace {
// Relaxed order is enough, as the count guards no other data.
void CountAllocation(const volatile void*, size_t) { gAllocations.fetch_add(1, std::memory_order_relaxed); }
void IgnoreFree(const volatile void*) {}
// Installed before main, so the whole run is counted.
[[maybe_unused]] const int gHooksInstalled = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);
}  // namespace

namespace sb {
const char* AllocationCountScope() { return "malloc and operator new"; }
}  // namespace sb

#else

namespace {
void* Allocate(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which operator new would take for a failure, so an empty request
    // asks for one byte.
    return std::malloc(n ? n : 1);
}
void* AllocateAligned(std::size_t n, std::align_val_t alignment) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(alignment);
    // Rounds the size up to a multiple of the alignment for aligned_alloc: 40 bytes at 32 become
    // (40 + 31) / 32 * 32 = 64.
    return std::aligned_alloc(a, (n + a - 1) / a * a);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = Allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
    if (void* p = AllocateAligned(n, a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
    if (void* p = AllocateAligned(n, a)) return p;
    throw std::bad_alloc();
}
// free accepts memory from both malloc and aligned_alloc, so every delete form shares one body.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace sb {
const char* AllocationCountScope() { return "operator new"; }
}  // namespace sb

#endif

namespace sb {
int64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }
}  // namespace sb
