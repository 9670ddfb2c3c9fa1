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

// The pool's starting size: the blocks of each size it held at the most in ten-minute runs of the
// game scene by the bot (the city's traffic, people killed and revived, chases at five stars),
// about 7.5 MB, so that play that is not the busiest ever refills it rarely. The larger ones are
// Bullet's arrays: the solver's rows and the pair cache growing with the contacts.
constexpr BlockPool::Blocks kStart[] = {
    {32, 2047},   {48, 1365},   {64, 1023},  {80, 5733},   {96, 2046},  {112, 2925},  {128, 511},
    {144, 1365},  {160, 409},   {176, 372},  {192, 341},   {208, 315},  {224, 292},   {240, 273},
    {256, 255},   {320, 204},   {384, 170},  {448, 292},   {512, 127},  {640, 306},   {768, 1700},
    {896, 511},   {1024, 63},   {1280, 51},  {1536, 42},   {1792, 36},  {2560, 50},   {3072, 21},
    {3584, 1},    {5120, 4},    {6144, 4},   {7168, 2},    {8192, 2},   {10240, 6},   {12288, 3},
    {14336, 2},   {16384, 2},   {20480, 7},  {24576, 5},   {28672, 2},  {32768, 2},   {40960, 3},
    {49152, 4},   {57344, 2},   {65536, 1},  {81920, 1},   {98304, 3},  {114688, 2},  {131072, 1},
    {163840, 1},  {917504, 1},
};

BlockPool& Pool() {
    // Never destroyed: Bullet's static objects free into it at exit.
    static BlockPool* pool = new BlockPool(kStart);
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

std::pmr::memory_resource* BulletMemoryResource() {
    // The node pools' chunks grow with the touches at once, like Bullet's own objects: from the
    // same pool, so that growing past their peak is a refill, and never heap memory otherwise.
    static BlockPoolResource* resource = new BlockPoolResource(Pool());
    return resource;
}

PhysicsWorld::Impl::Memory::Memory() { InstallBulletMemory(); }

}  // namespace sb
