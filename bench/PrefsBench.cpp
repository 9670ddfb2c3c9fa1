// Saved settings: reads and writes happen in frame code, so they must be cheap and allocation-free for
// keys that already exist; Save() is paid at checkpoints and is bound by the disk's flush.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "platform/Log.h"
#include "platform/Prefs.h"

namespace {
std::atomic<long> allocations{0};
}

[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using sb::Prefs;

void ReportAllocations(benchmark::State& state, long before) {
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_GetIntInMemory(benchmark::State& state) {
    Prefs::Close();
    for (int i = 0; i < 64; ++i) Prefs::SetInt("key" + std::to_string(i), i);
    long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(Prefs::GetInt("key37"));
    ReportAllocations(state, before);
    Prefs::Close();
}
BENCHMARK(BM_GetIntInMemory);

void BM_SetExistingKeyInMemory(benchmark::State& state) {
    Prefs::Close();
    Prefs::SetFloat("RecordDriftScore", 0.0f);
    float value = 0.0f;
    long before = allocations.load();
    for (auto _ : state) Prefs::SetFloat("RecordDriftScore", value += 1.0f);
    ReportAllocations(state, before);
    Prefs::Close();
}
BENCHMARK(BM_SetExistingKeyInMemory);

// One Save() of ten changed keys to a real file: one transaction and its flush.
void BM_SaveTenChangedKeys(benchmark::State& state) {
    char pattern[] = "/tmp/prefs-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    sb::Log::SetQuiet(true);
    if (!Prefs::Open(pattern)) {
        state.SkipWithError("cannot open a store");
        return;
    }
    std::string keys[10];
    for (int k = 0; k < 10; ++k) keys[k] = "HatAccessoryIndex" + std::to_string(k);
    int32_t value = 0;
    for (auto _ : state) {
        for (const std::string& key : keys) Prefs::SetInt(key, ++value);
        if (!Prefs::Save()) state.SkipWithError("save failed");
    }
    Prefs::Close();
    std::filesystem::remove_all(pattern);
    sb::Log::SetQuiet(false);
}
BENCHMARK(BM_SaveTenChangedKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
