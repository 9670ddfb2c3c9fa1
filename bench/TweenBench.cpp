// The per-frame cost of running tweens, and proof that advancing them allocates nothing. The HUD, the
// menu car, markers and speakers keep a few dozen endless tweens alive; 1000 is a generous ceiling.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "platform/Engine.h"
#include "platform/PlatformTypes.h"
#include "platform/Tween.h"

namespace {

using namespace sb;

// A quarter each: generic floats, local moves, rotations and shakes, all endless.
void MakeMixedTweens(int count, std::vector<float>& values) {
    values.assign(static_cast<size_t>(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        float* v = &values[static_cast<size_t>(i)];
        Transform& t = GameObject::Create("T")->transform();
        float d = 0.3f + 0.001f * static_cast<float>(i);
        switch (i % 4) {
            case 0: Tween::To([v](float x) { *v = x; }, 0.0f, 1.0f, d).SetLoops(-1, LoopType::Yoyo); break;
            case 1: Tween::LocalMoveY(t, 2.5f, d).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo); break;
            case 2: Tween::LocalRotate(t, Vector3{-11, 0, 0}, d).SetLoops(-1, LoopType::Yoyo); break;
            default: Tween::ShakePosition(t, d, 0.5f, 10).SetLoops(-1); break;
        }
    }
}

// The tween runner's own work for one frame with N running tweens.
void BM_AdvanceRunningTweens(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    RegisterPlatformTypes();
    Engine engine({"assets", 1});
    auto* runner = engine.AddModule(std::make_unique<TweenRunner>());
    std::vector<float> values;
    MakeMixedTweens(count, values);
    engine.Tick(0.016f);  // every tween has started
    long before = gAllocations.load();
    for (auto _ : state) runner->Update();
    long allocs = gAllocations.load() - before;
    benchmark::DoNotOptimize(values.data());
    state.counters["ns_per_tween"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    if (allocs != 0) state.SkipWithError("advancing tweens allocated");
    if (runner->activeCount() != count) state.SkipWithError("a tween ended");
}
BENCHMARK(BM_AdvanceRunningTweens)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Whole frames where tweens come and go: each frame a few short tweens complete and new ones start, as
// badge pops and money labels do. Creation may allocate until the pool has grown; after that the slots
// are reused and a steady frame allocates only what the new tweens' callbacks need.
void BM_ShortTweensComingAndGoing(benchmark::State& state) {
    RegisterPlatformTypes();
    Engine engine({"assets", 1});
    engine.AddModule(std::make_unique<TweenRunner>());
    Transform& t = GameObject::Create("Badge")->transform();
    int completions = 0;
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i)
            Tween::Scale(t, 1.5f, 0.05f).SetEase(Ease::OutBack).OnComplete([&completions] { ++completions; });
        engine.Tick(0.016f);
    }
    benchmark::DoNotOptimize(completions);
}
BENCHMARK(BM_ShortTweensComingAndGoing)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
