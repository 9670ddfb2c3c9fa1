// Counts heap allocations, so a benchmark or a test can show that a per-frame path allocates nothing.
// The count is the engine's own (platform/AllocationCount.h: operator new, or every malloc under the
// sanitizer); `gAllocations` adds what a benchmark's own hooks into a library's allocator count. Read
// gAllocations before and after the measured loop.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/AllocationCount.h"

struct AllocationTally {
    std::atomic<long> libraries{0};  // counted by the benchmark's own allocator hooks

    long load() const { return static_cast<long>(sb::AllocationCount()) + libraries.load(); }
    void fetch_add(long n, std::memory_order order) { libraries.fetch_add(n, order); }
};

inline AllocationTally gAllocations;
