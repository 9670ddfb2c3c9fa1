// What the frame profile costs:
// - BM_TimedCallbacks/N/P: a frame of N components, each with FixedUpdate, Update and LateUpdate of
//   its own, profiling off (P = 0) and on (P = 1): the cost of timing a callback, and allocations per
//   frame (none either way).
// Then on a steady frame of the game scene (its people walking, its traffic driving, past the opening):
// - BM_GameSceneFrame/0 and /1: the frame with profiling off and on; allocations per frame (there
//   must be none either way) and, on, the component callbacks timed each frame.
// - BM_ProfilingOverhead: the same frames in blocks of 30, profiling off and on in turn, so that a
//   busy machine slows both alike; `overhead_us` is the difference per frame, `overhead_pct` of the
//   frame with profiling off, `per_callback_ns` the difference over the callbacks timed, and
//   `extra_allocs/frame` the allocations of a profiled frame beyond those of a plain one.
// Allocations are those of operator new, through the engine's own count (platform/AllocationCount.h).
// Run from the repository's root (the scene's assets are read from ./assets).
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "HeadlessGame.h"

#include "app/Run.h"
#include "platform/AllocationCount.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/PlatformTypes.h"
#include "platform/Profiler.h"
#include "platform/Registry.h"
#include "platform/Time.h"

namespace {

using namespace sb;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
// The opening, then long enough for every walker and car to be on its way and every scratch buffer
// at its working size.
constexpr int kWarmFrames = 20 * 60;

void BM_TimedCallbacks(benchmark::State& state) {
    Engine engine({"assets", 1});
    InstallPlatformModules(engine, {.headless = true});
    for (int64_t i = 0; i < state.range(0); ++i) GameObject::Create("T")->AddComponent<Ticker>();
    // One fixed step a frame.
    const float dt = Time::FixedDeltaTime();
    if (state.range(1) != 0) engine.SetProfiling(true);
    for (int i = 0; i < 10; ++i) engine.Tick(dt);
    const int64_t before = AllocationCount();
    for (auto _ : state) engine.Tick(dt);
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TimedCallbacks)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

struct GameScene : HeadlessGame {
    GameScene() {
        if (!engine->LoadSceneNow("GameScene").empty()) std::abort();
        Frames(kWarmFrames);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    // Profiling on, past the frames in which each component type gets its line.
    void StartProfiling() {
        engine->SetProfiling(true);
        Frames(60);
    }
    double CallbacksPerFrame() const {
        double calls = 0;
        for (const Profiler::Line& l : engine->profiler()->TypeLines()) calls += l.callsPerFrame;
        return calls;
    }
};

void BM_GameSceneFrame(benchmark::State& state) {
    GameScene scene;
    const bool isProfiling = state.range(0) != 0;
    if (isProfiling) scene.StartProfiling();
    const int64_t before = AllocationCount();
    for (auto _ : state) scene.engine->Tick(kDt);
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    if (isProfiling) state.counters["callbacks/frame"] = scene.CallbacksPerFrame();
}
BENCHMARK(BM_GameSceneFrame)->Arg(0)->Arg(1)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_ProfilingOverhead(benchmark::State& state) {
    GameScene scene;
    scene.StartProfiling();
    constexpr int kBlock = 30;
    double off = 0, on = 0;
    int64_t allocationsOff = 0, allocationsOn = 0;
    int blocks = 0;
    for (auto _ : state) {
        for (bool isOn : {false, true}) {
            scene.engine->SetProfiling(isOn);
            const int64_t before = AllocationCount();
            const auto t0 = Clock::now();
            scene.Frames(kBlock);
            (isOn ? on : off) += std::chrono::duration<double>(Clock::now() - t0).count();
            (isOn ? allocationsOn : allocationsOff) += AllocationCount() - before;
        }
        ++blocks;
    }
    const double frames = static_cast<double>(blocks) * kBlock;
    const double offUs = off / frames * 1e6, onUs = on / frames * 1e6;
    state.counters["off_us"] = offUs;
    state.counters["on_us"] = onUs;
    state.counters["overhead_us"] = onUs - offUs;
    state.counters["overhead_pct"] = (onUs - offUs) / offUs * 100;
    state.counters["per_callback_ns"] = (onUs - offUs) * 1e3 / scene.CallbacksPerFrame();
    state.counters["extra_allocs/frame"] = static_cast<double>(allocationsOn - allocationsOff) / frames;
}
BENCHMARK(BM_ProfilingOverhead)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
