// Counts heap allocations, so a benchmark can show that a per-frame path allocates nothing.
// Include it in exactly one file of a benchmark program: it replaces the global operator new and
// delete. Read gAllocations before and after the measured loop.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long> gAllocations{0};

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
