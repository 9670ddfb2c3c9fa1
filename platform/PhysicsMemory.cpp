// Bullet's memory: every btAlignedAlloc (bodies, shapes, constraints, broadphase proxies, tree nodes,
// manifolds and collision algorithms beyond the library's own pools, its arrays) comes from a
// BlockPool instead of the system heap. Objects join and leave the world all through play (an
// officer's ragdoll each time it is sent out and returned); once the pool holds as many blocks as
// were ever in use at once, that costs no heap allocation. Refills go through operator new, so the
// engine's allocation count sees them.
//
// Installed while the program starts, before any Bullet object can exist, and never taken out: a
// block freed through an allocator that did not make it would corrupt the heap. Bullet's static
// objects (the fixed body that world-anchored joints hang from) outlive every world.
#include <cstdint>

#include <LinearMath/btAlignedAllocator.h>

#include "platform/BlockPool.h"
#include "platform/PhysicsInternal.h"

namespace sb {

namespace {

// In front of each block handed to Bullet: where the pool's block starts and how large it was asked
// for, since Bullet frees by pointer alone.
struct Header {
    char* block;
    size_t size;
};
static_assert(sizeof(Header) == BlockPool::kAlignment);

BlockPool& Pool() {
    // Never destroyed: Bullet's static objects free into it at exit.
    static BlockPool* pool = new BlockPool;
    return *pool;
}

void* Allocate(size_t size, int alignment) {
    const size_t a = alignment > static_cast<int>(BlockPool::kAlignment) ? static_cast<size_t>(alignment) : BlockPool::kAlignment;
    const size_t total = size + sizeof(Header) + (a - BlockPool::kAlignment);
    auto* block = static_cast<char*>(Pool().Allocate(total));
    const auto start = reinterpret_cast<uintptr_t>(block) + sizeof(Header);
    auto* user = reinterpret_cast<char*>((start + a - 1) & ~(uintptr_t{a} - 1));
    *(reinterpret_cast<Header*>(user) - 1) = {block, total};
    return user;
}

void Free(void* p) {
    if (!p) return;
    const Header& h = *(static_cast<Header*>(p) - 1);
    Pool().Free(h.block, h.size);
}

[[maybe_unused]] const bool gInstalled = (InstallBulletMemory(), true);

}  // namespace

void InstallBulletMemory() {
    static const bool installed = [] {
        btAlignedAllocSetCustomAligned(Allocate, Free);
        return true;
    }();
    (void)installed;
}

PhysicsWorld::Impl::Memory::Memory() { InstallBulletMemory(); }

}  // namespace sb
