// Memory for what comes and goes during play without a new heap allocation each time: Bullet's
// objects (bodies, shapes, pairs, tree nodes) and routines' coroutine frames. Blocks come in size
// classes, 16-byte steps up to 256 bytes and then four steps per doubling up to 1 MB; a freed block
// goes on its class's free list and is the next one handed out. A list that runs dry is refilled
// through operator new (so the engine's allocation count sees every refill), with a 64 KB chunk
// carved into blocks for classes up to 4 KB and one block at a time above that. Nothing is handed
// back while the process runs: a pool's memory is the most its owners ever held at once. Requests
// beyond 1 MB go straight to operator new and delete.
//
// A refill is the pool's working set growing past its peak, which is warm-up by nature; every pool
// counts its refills in one process-wide figure (Refills()), so that a count of the frame's
// allocations can leave out exactly those. An owner that knows its working set makes it ready at
// the start (Reserve), so that a refill in play is rare.
//
// Thread-safe (one mutex; everything that uses it today runs on the main thread). Blocks are
// 16-byte aligned. Under the address sanitizer a block on a free list is poisoned, so a use after
// free is still caught.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <mutex>
#include <span>

namespace sb {

class BlockPool {
public:
    static constexpr size_t kAlignment = 16;
    static constexpr size_t kLargestBlock = size_t{1} << 20;

    // A working set to start with: `count` blocks for requests of `size` bytes.
    struct Blocks {
        size_t size;
        int64_t count;
    };

    BlockPool() = default;
    // A pool with `start` made ready (Reserve for each).
    explicit BlockPool(std::span<const Blocks> start);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool();

    // At least `size` bytes, 16-byte aligned; never nullptr (operator new throws when memory runs out).
    void* Allocate(size_t size);
    // `size` is the one the block was allocated with.
    void Free(void* block, size_t size);

    // Makes at least `count` blocks of the class that a request of `size` bytes gets ready on its
    // free list, refilling as needed (nothing for a request beyond the largest block).
    void Reserve(size_t size, int64_t count);

    // The size of the block that a request of `size` bytes gets (`size` itself beyond the largest).
    static size_t BlockSize(size_t size);

    // Refills made by every pool since the process started, each one operator new call.
    static int64_t Refills();

    struct Stats {
        int64_t refills = 0;      // operator new calls made for blocks and chunks
        int64_t oversized = 0;    // requests beyond the largest block, each its own operator new call
        int64_t blocksInUse = 0;  // handed out and not yet freed
        size_t bytesHeld = 0;     // taken from operator new and kept (oversized requests not included)
    };
    Stats stats() const;

private:
    static constexpr int kClassCount = 64;
    static int ClassOf(size_t size);
    static size_t ClassSize(int c);
    void Refill(int c);

    struct FreeBlock {
        FreeBlock* next;
    };
    // Chunks are linked through their first 16 bytes, so that the memory stays reachable (the leak
    // checker's view) and the pool can give it back when it is destroyed.
    struct Chunk {
        Chunk* next;
        size_t bytes;
    };

    mutable std::mutex _mutex;
    std::array<FreeBlock*, kClassCount> _free{};
    std::array<int64_t, kClassCount> _freeCount{};
    Chunk* _chunks = nullptr;
    Stats _stats;
};

// A pool as a memory resource, for the standard containers (std::pmr) and node pools whose nodes,
// arrays, strings and chunks should come from it.
class BlockPoolResource final : public std::pmr::memory_resource {
public:
    explicit BlockPoolResource(BlockPool& pool) : _pool(pool) {}

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    BlockPool& _pool;
};

}  // namespace sb
