// What the frame profile costs, on a steady frame of the game scene (its people walking, its traffic
// driving, past the opening):
// - BM_GameSceneFrame/0 and /1: the frame with profiling off and on; allocations per frame (there
//   must be none either way) and, on, the component callbacks timed each frame.
// - BM_ProfilingOverhead: the same frames in blocks of 30, profiling off and on in turn, so that a
//   busy machine slows both alike; `overhead_us` is the difference per frame, `overhead_pct` of the
//   frame with profiling off, `per_callback_ns` the difference over the callbacks timed.
// Run from the repository's root (the scene's assets are read from ./assets).
#include <chrono>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/PlatformTypes.h"
#include "platform/Profiler.h"
#include "platform/Registry.h"

namespace {

using namespace sb;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
// The opening, then long enough for every walker and car to be on its way and every scratch buffer
// at its working size.
constexpr int kWarmFrames = 20 * 60;

struct GameScene {
    std::unique_ptr<Engine> engine;

    GameScene() {
        Log::SetQuiet(true);
        RegisterAllTypes();
        engine = std::make_unique<Engine>(EngineSettings{"assets", 1});
        InstallPlatformModules(*engine, {.headless = true});
        NavigationWorld::Current()->cacheDir = "";
        if (!engine->LoadSceneNow("GameScene").empty()) std::abort();
        Frames(kWarmFrames);
    }
    ~GameScene() {
        engine.reset();
        Log::SetQuiet(false);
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
    const long before = gAllocations.load();
    for (auto _ : state) scene.engine->Tick(kDt);
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    if (isProfiling) state.counters["callbacks/frame"] = scene.CallbacksPerFrame();
}
BENCHMARK(BM_GameSceneFrame)->Arg(0)->Arg(1)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_ProfilingOverhead(benchmark::State& state) {
    GameScene scene;
    scene.StartProfiling();
    constexpr int kBlock = 30;
    double off = 0, on = 0;
    int blocks = 0;
    for (auto _ : state) {
        for (bool isOn : {false, true}) {
            scene.engine->SetProfiling(isOn);
            const auto t0 = Clock::now();
            scene.Frames(kBlock);
            (isOn ? on : off) += std::chrono::duration<double>(Clock::now() - t0).count();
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
}
BENCHMARK(BM_ProfilingOverhead)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
