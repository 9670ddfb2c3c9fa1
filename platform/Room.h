// Room in a list for what it may come to hold, made ahead of the frames that fill it.
#pragma once

#include <algorithm>
#include <cstddef>

namespace sb {

// Room for at least `n` entries, grown by doubling, so that a list whose room follows a count going
// up one at a time (the components ever enabled, the records ever made) is re-made only now and then.
template <class List>
void MakeRoom(List& list, size_t n) {
    if (list.capacity() < n) list.reserve(std::max(n, 2 * list.capacity()));
}

}  // namespace sb
