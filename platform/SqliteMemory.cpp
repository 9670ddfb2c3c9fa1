#include "platform/SqliteMemory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "platform/BlockPool.h"

namespace sb {

namespace {

// In front of each block handed to SQLite: the bytes it may use, which SQLite asks back (xSize)
// and which name the block's size class when it is freed. The whole block is usable, so a
// reallocation within it stays in place.
struct Header {
    size_t usable;
    size_t pad;
};
static_assert(sizeof(Header) == 16, "the header keeps SQLite's memory 16-byte aligned");

size_t BlockFor(int bytes) { return BlockPool::BlockSize(sizeof(Header) + static_cast<size_t>(bytes)); }

Header* HeaderOf(void* p) { return static_cast<Header*>(p) - 1; }

void* Malloc(int bytes) {
    if (bytes <= 0) return nullptr;
    const size_t block = BlockFor(bytes);
    auto* h = static_cast<Header*>(SqliteBlocks().Allocate(block));
    h->usable = block - sizeof(Header);
    return h + 1;
}

void Free(void* p) {
    if (!p) return;
    Header* h = HeaderOf(p);
    SqliteBlocks().Free(h, h->usable + sizeof(Header));
}

void* Realloc(void* p, int bytes) {
    if (!p) return Malloc(bytes);
    const size_t had = HeaderOf(p)->usable;
    if (bytes > 0 && BlockFor(bytes) == had + sizeof(Header)) return p;
    void* moved = Malloc(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, p, std::min(had, static_cast<size_t>(bytes)));
    Free(p);
    return moved;
}

int Size(void* p) { return p ? static_cast<int>(HeaderOf(p)->usable) : 0; }

int Roundup(int bytes) { return static_cast<int>(BlockFor(bytes) - sizeof(Header)); }

int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

[[maybe_unused]] const bool gInstalled = InstallSqliteMemory();

}  // namespace

// The pool's starting size: a chunk (or block) of each size the settings store used in the bot's
// ten-minute runs, opening the store and saving the money, so that the first save in play (a pick-up
// after the first minute) takes no refill.
constexpr BlockPool::Blocks kStart[] = {
    {32, 1},   {48, 1},   {64, 1},   {80, 1},   {96, 1},    {112, 1},   {128, 1},   {144, 1},   {160, 1},   {176, 1},
    {192, 1},  {224, 1},  {320, 1},  {384, 1},  {448, 1},   {512, 1},   {640, 1},   {896, 1},   {1024, 1},  {1280, 1},
    {1536, 1}, {2048, 1}, {2560, 1}, {4096, 1}, {5120, 1},  {81920, 1}, {98304, 2},
};

BlockPool& SqliteBlocks() {
    // Never destroyed: SQLite may free memory while the process exits.
    static BlockPool* pool = new BlockPool(kStart);
    return *pool;
}

bool InstallSqliteMemory() {
    static const bool installed = [] {
        static const sqlite3_mem_methods methods{Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}

}  // namespace sb
