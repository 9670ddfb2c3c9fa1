// Bullet and Detour allocate through allocators of their own, not operator new: these route them
// through a counting allocator that adds to gAllocations. Call them before the library makes any
// object (a namespace-scope initialiser of the benchmark's file), so that nothing is freed by an
// allocator that did not make it. Include only in a program that links the library.
#pragma once

#include <cstdlib>

#include "AllocationCounter.h"

#if __has_include(<LinearMath/btAlignedAllocator.h>)
#include <LinearMath/btAlignedAllocator.h>

inline void CountBulletAllocations() {
    btAlignedAllocSetCustomAligned(
        [](size_t size, int alignment) -> void* {
            gAllocations.fetch_add(1, std::memory_order_relaxed);
            const size_t a = static_cast<size_t>(alignment);
            return std::aligned_alloc(a, (size + a - 1) / a * a);
        },
        [](void* p) { std::free(p); });
    btAlignedAllocSetCustom(
        [](size_t size) -> void* {
            gAllocations.fetch_add(1, std::memory_order_relaxed);
            return std::malloc(size);
        },
        [](void* p) { std::free(p); });
}
#endif

#if __has_include(<DetourAlloc.h>)
#include <DetourAlloc.h>

inline void CountDetourAllocations() {
    dtAllocSetCustom(
        [](size_t size, dtAllocHint) -> void* {
            gAllocations.fetch_add(1, std::memory_order_relaxed);
            return std::malloc(size);
        },
        [](void* p) { std::free(p); });
}
#endif
