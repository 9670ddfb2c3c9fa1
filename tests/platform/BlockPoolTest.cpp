// The block pool under Bullet's objects and routines' frames: size classes, reuse, refills.
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <vector>

#include <gtest/gtest.h>

#include "bench/AllocationCounter.h"
#include "platform/BlockPool.h"

using sb::BlockPool;

TEST(BlockPool, RequestsGetTheSmallestClassThatHoldsThem) {
    struct Row {
        size_t request, block;
    };
    const Row rows[] = {
        {0, 16}, {1, 16}, {16, 16}, {17, 32}, {256, 256},        // 16-byte steps
        {257, 320}, {320, 320}, {321, 384}, {511, 512}, {512, 512}, {513, 640},  // four a doubling
        {4096, 4096}, {4097, 5120},                              // chunked, then one block a refill
        {1 << 20, 1 << 20}, {(1 << 20) + 1, (1 << 20) + 1},      // the largest class; beyond, as asked
    };
    BlockPool pool;
    for (const Row& r : rows) {
        EXPECT_EQ(BlockPool::BlockSize(r.request), r.block) << r.request;
        // The whole request is usable, aligned, and the block is the next one out after it is freed.
        auto* p = static_cast<unsigned char*>(pool.Allocate(r.request));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % BlockPool::kAlignment, 0u) << r.request;
        std::memset(p, 0xA5, r.request);
        pool.Free(p, r.request);
        if (r.request <= BlockPool::kLargestBlock) {
            void* again = pool.Allocate(r.request);
            EXPECT_EQ(again, p) << r.request;
            pool.Free(again, r.request);
        }
    }
    EXPECT_EQ(pool.stats().blocksInUse, 0);
}

TEST(BlockPool, RefillsOnlyWhenMoreBlocksAreInUseThanEver) {
    BlockPool pool;
    constexpr int kLive = 5000;  // more 48-byte blocks than one chunk holds
    static void* blocks[kLive];
    // Each block holds its index at both ends, so blocks that overlapped would show.
    auto fill = [&] {
        for (int i = 0; i < kLive; ++i) {
            blocks[i] = pool.Allocate(40);
            std::memcpy(blocks[i], &i, sizeof i);
            std::memcpy(static_cast<char*>(blocks[i]) + 36, &i, sizeof i);
        }
    };
    fill();
    for (int i = 0; i < kLive; ++i) {
        int head = -1, tail = -1;
        std::memcpy(&head, blocks[i], sizeof head);
        std::memcpy(&tail, static_cast<char*>(blocks[i]) + 36, sizeof tail);
        ASSERT_TRUE(head == i && tail == i) << i;
    }
    const int64_t refills = pool.stats().refills;
    EXPECT_EQ(refills, 4) << "64 KB chunks of 48-byte blocks";
    for (void* b : blocks) pool.Free(b, 40);
    const long before = gAllocations.load();
    fill();
    EXPECT_EQ(gAllocations.load() - before, 0);
    EXPECT_EQ(pool.stats().refills, refills);
    EXPECT_EQ(pool.stats().blocksInUse, kLive);
    for (void* b : blocks) pool.Free(b, 40);
}

TEST(BlockPool, AReserveMakesBlocksReadyAndOnlyRefillsCountAsRefills) {
    BlockPool pool;
    const int64_t everywhere = BlockPool::Refills();
    pool.Reserve(40, 5000);
    pool.Reserve(40, 100);  // already there
    EXPECT_EQ(pool.stats().refills, 4);
    EXPECT_EQ(BlockPool::Refills() - everywhere, 4) << "every pool's refills add up in one figure";
    static void* blocks[5000];
    const long before = gAllocations.load();
    for (void*& b : blocks) b = pool.Allocate(40);
    EXPECT_EQ(gAllocations.load() - before, 0);
    for (void* b : blocks) pool.Free(b, 40);
    // A request beyond the largest block is the heap's own, each time: no refill.
    constexpr size_t kHuge = BlockPool::kLargestBlock * 2;
    pool.Free(pool.Allocate(kHuge), kHuge);
    EXPECT_EQ(pool.stats().oversized, 1);
    EXPECT_EQ(BlockPool::Refills() - everywhere, 4);
}

// Node pools (std::pmr::unsynchronized_pool_resource) ask their upstream for chunks aligned far
// beyond 16 bytes.
TEST(BlockPool, AsAMemoryResourceItHandsOutAnyAlignment) {
    BlockPool pool;
    sb::BlockPoolResource resource(pool);
    for (size_t alignment : {size_t{8}, size_t{16}, size_t{64}, size_t{4096}}) {
        void* p = resource.allocate(1000, alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        std::memset(p, 0xA5, 1000);
        resource.deallocate(p, 1000, alignment);
        EXPECT_EQ(pool.stats().blocksInUse, 0) << alignment;
    }
    std::pmr::unsynchronized_pool_resource nodes(&resource);
    std::pmr::vector<int> numbers(&nodes);
    for (int i = 0; i < 10000; ++i) numbers.push_back(i);
    EXPECT_EQ(numbers[9999], 9999);
}
