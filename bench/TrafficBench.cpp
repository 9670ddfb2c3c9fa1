// The game scene's traffic: a steady frame of the whole scene with its ten traffic cars driving their
// loops (BM_TrafficFrame), beside the same frame with the traffic cars switched off before the first
// frame (BM_NoTrafficFrame). The difference is what the traffic costs a frame: the cars' AI, their
// obstacle rays, the raycast vehicles and their wheels, and their triggers meeting people. Allocations
// per frame are those of operator new (the engine's own count, platform/AllocationCount.h, which sees
// Bullet's block pool refill) and of Detour's allocator (`driving` is how many cars were moving at
// the end). Run from the repository's root (the scene's assets are read from ./assets), on a shared machine with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=5.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <DetourAlloc.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "HeadlessGame.h"
#include "LibraryAllocations.h"

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/PlatformTypes.h"
#include "platform/Vehicle.h"

namespace {

const bool gCountingLibraries = (CountDetourAllocations(), true);

using namespace sb;

constexpr float kDt = 1.0f / 60.0f;
// Past the opening, with every car up to speed on its loop and through a few junctions, so each
// scratch buffer has grown to its working size.
constexpr int kWarmFrames = 20 * 60;

struct GameScene : HeadlessGame {
    std::vector<AICarController*> traffic;

    explicit GameScene(bool isTrafficOn) {
        if (!engine->LoadSceneNow("GameScene").empty()) std::abort();
        GameObject* cars = GameObject::Find("TrafficCars");
        if (!cars) std::abort();
        if (isTrafficOn) {
            for (Transform* t : cars->transform().children())
                if (auto* ai = t->gameObject()->GetComponent<AICarController>()) traffic.push_back(ai);
        } else {
            cars->SetActive(false);
        }
        for (int i = 0; i < kWarmFrames; ++i) engine->Tick(kDt);
    }
    int Driving() const {
        int n = 0;
        for (AICarController* ai : traffic) n += ai->enabled() && ai->GetComponent<VehicleController>()->speed > 5;
        return n;
    }
};

void SteadyFrame(benchmark::State& state, bool isTrafficOn) {
    GameScene scene(isTrafficOn);
    const int64_t before = gAllocations.load();
    for (auto _ : state) scene.engine->Tick(kDt);
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
    state.counters["cars"] = static_cast<double>(scene.traffic.size());
    state.counters["driving"] = scene.Driving();
}

void BM_TrafficFrame(benchmark::State& state) { SteadyFrame(state, true); }
BENCHMARK(BM_TrafficFrame)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_NoTrafficFrame(benchmark::State& state) { SteadyFrame(state, false); }
BENCHMARK(BM_NoTrafficFrame)->Iterations(1200)->Unit(benchmark::kMicrosecond);

}  // namespace
