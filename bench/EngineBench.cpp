// The cost of the frame loop: per component, per running routine, and allocations in a steady frame.
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "HeadlessGame.h"

#include "platform/Engine.h"
#include "platform/PlatformTypes.h"

namespace {

using namespace sb;

Routine Looping(int& n) {
    for (;;) {
        ++n;
        co_await NextFrame();
    }
}

Routine Waiting() {
    for (;;) co_await WaitForSeconds(1000.0f);
}

// One frame (one fixed step, Update, LateUpdate) with N components on N / 10 objects.
void BM_FramePerComponent(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    RegisterPlatformTypes();
    Engine engine({"assets", 1});
    for (int o = 0; o < count / 10; ++o) {
        GameObject* g = GameObject::Create("O");
        for (int c = 0; c < 10; ++c) g->AddComponent<Ticker>();
    }
    engine.Tick(0.02f);  // Starts
    long before = gAllocations.load();
    for (auto _ : state) engine.Tick(0.02f);
    long allocs = gAllocations.load() - before;
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    if (allocs != 0) state.SkipWithError("a steady frame allocated");
}
BENCHMARK(BM_FramePerComponent)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Routines resumed every frame, and routines that wait (checked, not resumed).
void BM_RunningRoutines(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool resumed = state.range(1) != 0;
    RegisterPlatformTypes();
    Engine engine({"assets", 1});
    auto* host = GameObject::Create("Host")->AddComponent<Ticker>();
    int n = 0;
    for (int i = 0; i < count; ++i) host->StartRoutine(resumed ? Looping(n) : Waiting());
    engine.Tick(0.02f);
    long before = gAllocations.load();
    for (auto _ : state) engine.Tick(0.02f);
    long allocs = gAllocations.load() - before;
    state.counters["ns_per_routine"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    if (allocs != 0) state.SkipWithError("a steady frame allocated");
    benchmark::DoNotOptimize(n);
}
BENCHMARK(BM_RunningRoutines)->Args({1000, 1})->Args({1000, 0})->Unit(benchmark::kMicrosecond);

// The empty frame: what the loop costs with nothing in it.
void BM_EmptyFrame(benchmark::State& state) {
    RegisterPlatformTypes();
    Engine engine({"assets", 1});
    for (auto _ : state) engine.Tick(0.02f);
}
BENCHMARK(BM_EmptyFrame);

}  // namespace

BENCHMARK_MAIN();
