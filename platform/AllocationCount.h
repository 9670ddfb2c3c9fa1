// Counts the process's heap allocations, so a run can tell which frames allocate. In a plain build
// it replaces the global operator new (in any program that asks for the count); in an
// address-sanitizer build, whose allocator must keep new, it counts through the sanitizer's
// allocation hook instead, which sees malloc too. Either way only the count is kept: nothing about an allocation changes.
#pragma once

#include <cstdint>

namespace sb {

// Allocations since the process started.
int64_t AllocationCount();

// What the count sees: "operator new", or "malloc and operator new" under the sanitizer.
const char* AllocationCountScope();

}  // namespace sb
