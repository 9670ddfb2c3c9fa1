// Detour allocates through an allocator of its own, not operator new: this routes it through a
// counting allocator that adds to gAllocations. Call it before the library makes any object (a
// namespace-scope initialiser of the benchmark's file), so that nothing is freed by an allocator that
// did not make it. Include only in a program that links the library.
//
// Bullet needs no such hook: the physics world routes its allocator through the engine's block pool
// (platform/PhysicsMemory.cpp), whose refills are operator new's, which the engine's count sees.
#pragma once

#include <cstdlib>

#include "AllocationCounter.h"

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
