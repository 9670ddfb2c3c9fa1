#include "platform/BlockPool.h"

#include <atomic>
#include <bit>
#include <cassert>
#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#define SB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SB_POISON(p, n) ((void)(p), (void)(n))
#define SB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace sb {

namespace {
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= BlockPool::kAlignment, "operator new's blocks must be 16-byte aligned");
constexpr size_t kChunkBytes = 64 * 1024;
constexpr size_t kLargestChunked = 4096;  // classes above this refill one block at a time
constexpr size_t kChunkHeader = BlockPool::kAlignment;  // the chunk's link and size
constexpr int kSmallClasses = 16;  // 16, 32, ... 256 bytes
std::atomic<int64_t> gRefills{0};
}  // namespace

BlockPool::BlockPool(std::span<const Blocks> start) {
    for (const Blocks& b : start) Reserve(b.size, b.count);
}

BlockPool::~BlockPool() {
    while (_chunks) {
        Chunk* next = _chunks->next;
        SB_UNPOISON(_chunks, _chunks->bytes);
        ::operator delete(_chunks);
        _chunks = next;
    }
}

// Classes 0-15 are 16 to 256 bytes; above, each doubling from 2^e to 2^(e+1) has four classes,
// 2^e + k * 2^(e-2) for k = 1..4, the last class being 1 MB.
int BlockPool::ClassOf(size_t size) {
    if (size <= 256) return size == 0 ? 0 : static_cast<int>((size - 1) / 16);
    const size_t s = size - 1;
    const int e = std::bit_width(s) - 1;  // 2^e <= s < 2^(e+1), e >= 8
    const int quarter = static_cast<int>((s >> (e - 2)) & 3);
    return kSmallClasses + (e - 8) * 4 + quarter;
}

size_t BlockPool::ClassSize(int c) {
    if (c < kSmallClasses) return static_cast<size_t>(c + 1) * 16;
    const int e = 8 + (c - kSmallClasses) / 4;
    const int quarter = (c - kSmallClasses) % 4;
    return (size_t{1} << e) + static_cast<size_t>(quarter + 1) * (size_t{1} << (e - 2));
}

size_t BlockPool::BlockSize(size_t size) { return size > kLargestBlock ? size : ClassSize(ClassOf(size)); }

int64_t BlockPool::Refills() { return gRefills.load(std::memory_order_relaxed); }

void BlockPool::Refill(int c) {
    const size_t blockSize = ClassSize(c);
    const size_t bytes = blockSize <= kLargestChunked ? kChunkBytes : kChunkHeader + blockSize;
    auto* chunk = static_cast<Chunk*>(::operator new(bytes));
    chunk->next = _chunks;
    chunk->bytes = bytes;
    _chunks = chunk;
    ++_stats.refills;
    gRefills.fetch_add(1, std::memory_order_relaxed);
    _stats.bytesHeld += bytes;
    // Carved back to front, so that blocks go out in address order.
    char* first = reinterpret_cast<char*>(chunk) + kChunkHeader;
    const size_t count = (bytes - kChunkHeader) / blockSize;
    for (size_t i = count; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(first + i * blockSize);
        block->next = _free[c];
        _free[c] = block;
        SB_POISON(block, blockSize);
    }
    _freeCount[c] += static_cast<int64_t>(count);
}

void BlockPool::Reserve(size_t size, int64_t count) {
    if (size > kLargestBlock) return;
    const int c = ClassOf(size);
    std::lock_guard lock(_mutex);
    while (_freeCount[c] < count) Refill(c);
}

void* BlockPool::Allocate(size_t size) {
    if (size > kLargestBlock) {
        void* p = ::operator new(size);
        std::lock_guard lock(_mutex);
        ++_stats.oversized;
        ++_stats.blocksInUse;
        return p;
    }
    const int c = ClassOf(size);
    std::lock_guard lock(_mutex);
    if (!_free[c]) Refill(c);
    FreeBlock* block = _free[c];
    SB_UNPOISON(block, sizeof(FreeBlock));
    _free[c] = block->next;
    --_freeCount[c];
    ++_stats.blocksInUse;
    // The rest of the block past the request stays poisoned: an overrun is caught as it would be
    // with the system's allocator.
    SB_UNPOISON(block, size);
    return block;
}

void BlockPool::Free(void* p, size_t size) {
    if (!p) return;
    if (size > kLargestBlock) {
        ::operator delete(p);
        std::lock_guard lock(_mutex);
        --_stats.blocksInUse;
        return;
    }
    const int c = ClassOf(size);
    std::lock_guard lock(_mutex);
    auto* block = static_cast<FreeBlock*>(p);
    SB_UNPOISON(block, sizeof(FreeBlock));
    block->next = _free[c];
    _free[c] = block;
    ++_freeCount[c];
    --_stats.blocksInUse;
    assert(_stats.blocksInUse >= 0 && "a block freed twice, or one the pool did not make");
    SB_POISON(block, ClassSize(c));
}

// An over-aligned request (a node pool's chunk) gets a block with room to align in, and the block's
// start stored just in front of what it hands out.
void* BlockPoolResource::do_allocate(size_t bytes, size_t alignment) {
    if (alignment <= BlockPool::kAlignment) return _pool.Allocate(bytes);
    char* block = static_cast<char*>(_pool.Allocate(bytes + alignment));
    const uintptr_t start = reinterpret_cast<uintptr_t>(block) + sizeof(char*);
    char* aligned = reinterpret_cast<char*>((start + alignment - 1) & ~(uintptr_t{alignment} - 1));
    reinterpret_cast<char**>(aligned)[-1] = block;
    return aligned;
}

void BlockPoolResource::do_deallocate(void* p, size_t bytes, size_t alignment) {
    if (alignment <= BlockPool::kAlignment) return _pool.Free(p, bytes);
    _pool.Free(static_cast<char**>(p)[-1], bytes + alignment);
}

BlockPool::Stats BlockPool::stats() const {
    std::lock_guard lock(_mutex);
    return _stats;
}

}  // namespace sb
