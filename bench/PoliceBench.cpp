// A police chase in the game scene, beside the library work it stands on:
// - BM_ChaseFrame/N: a steady frame of the whole scene with N officers chasing the player, who runs
//   round the central park (N = 34 is the five-star chase: 3 + 6 + 9 + 8 + 8); the sixty pedestrians
//   and the ten traffic cars go about as ever. In the same run, the libraries' own work for the same
//   bodies: dtCrowd::update for every agent (called once more after each frame) and Bullet's
//   internal steps of the world (timed from its tick callbacks, inside the engine's own step).
//   `ratio` is the frame over the two together; `allocs/frame` (the game's own count of operator
//   new, which sees Bullet's block pool refill, and Detour's) must be 0. The cost of an officer is
//   the difference between rows over the difference in N.
// - BM_ChaseEngineShare/N: the same chase with the engine's profile on, for the part of the frame
//   that the libraries' work stands beside: the physics world's steps (bringing Bullet up to date
//   with the scene, the step, writing the bodies back, the events), its catching up for queries
//   between steps, and the navigation stage. `engine_ratio` is that over the same raw work, here
//   with Bullet's whole stepSimulation (which the physics stats time while profiling); the rest
//   of the frame is the game itself (the people's and cars' logic, animation, the HUD), which has
//   no library counterpart.
// The player cannot die and the arrest timer is held at 0 between frames, so the chase never ends.
// Run from the repository's root (the scene's assets are read from ./assets).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include <DetourAlloc.h>
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "HeadlessGame.h"
#include "LibraryAllocations.h"

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/Inspect.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/NavigationInternal.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Profiler.h"
#include "platform/Scenario.h"
#include "platform/UI.h"
#include "player/HealthManager.h"
#include "player/PlayerController.h"
#include "population/PoliceBotController.h"
#include "population/PoliceManager.h"

namespace {

const bool gCountingLibraries = (CountDetourAllocations(), true);

using namespace sb;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kSetUpFrame = 300;      // past the opening, if the game plays one
constexpr int kChaseWarmFrames = 900;  // the officers up with the player, every buffer at its size

// Bullet's internal steps, timed from the world's pre- and post-tick callbacks.
Clock::time_point gStepStart;
double gBulletSeconds = 0;
void PreTick(btDynamicsWorld*, btScalar) { gStepStart = Clock::now(); }
void PostTick(btDynamicsWorld*, btScalar) { gBulletSeconds += std::chrono::duration<double>(Clock::now() - gStepStart).count(); }

struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
};

struct Chase : HeadlessGame {
    NullBuffer nullBuffer;
    std::ostream trace{&nullBuffer};
    NavigationWorld* navigation = nullptr;
    PlayerController* player = nullptr;
    Slider* arrestTimer = nullptr;

    explicit Chase(int officers) {
        navigation = NavigationWorld::Current();
        // From the set-up on, the player runs forward and turns left all the while: a circle of about
        // 10 m round the park's middle.
        const nlohmann::json script = {{"frames", 100000000},
                                       {"events",
                                        {{{"frame", kSetUpFrame + 1}, {"keyDown", "W"}},
                                         {{"frame", kSetUpFrame + 1}, {"axis", "Mouse X"}, {"value", -0.95}}}}};
        std::string error;
        if (!InstallScenario(*engine, script, "chase", trace, error)) std::abort();
        if (!engine->LoadSceneNow("GameScene").empty()) std::abort();
        Frames(kSetUpFrame);
        player = PlayerController::I;
        const Vector3 centre{10, 0.95f, -48};
        player->transform().SetPositionAndRotation(centre, Quaternion::identity());
        for (const char* name : {"Eye", "CameraRig"})
            GameObject::Find(name)->transform().SetPositionAndRotation(centre + Vector3{0, 0.8f, 0}, Quaternion::identity());
        HealthManager* health = player->healthManager.Get();
        health->maxHealth = 100000000;
        health->RestoreHealth();
        // The panel is hidden until an officer comes close, so found by its path.
        arrestTimer = FindObjectByPath("HUD/Wanted/Arresting/Timer")->GetComponent<Slider>();
        if (officers > 0) {
            PoliceManager* police = PoliceManager::I;
            police->SpawnPolice(officers, player);
            police->isWanted = true;
            police->isEscaped = false;
        }
        auto* world = static_cast<btDynamicsWorld*>(PhysicsWorld::Current()->nativeWorld());
        world->setInternalTickCallback(PreTick, nullptr, true);
        world->setInternalTickCallback(PostTick, nullptr, false);
        Frames(kChaseWarmFrames);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    void Frame() {
        engine->Tick(kDt);
        if (arrestTimer) arrestTimer->SetValueWithoutNotify(0);
    }
    int OfficersChasing() const { return PoliceManager::I ? static_cast<int>(PoliceManager::I->polices.size()) : 0; }
    // Officers within `reach` of the player in a straight line.
    int OfficersWithin(float reach) const {
        int n = 0;
        for (const Ref<GameObject>& g : PoliceManager::I->polices)
            if (const auto* officer = g ? g->GetComponentInChildren<PoliceBotController>() : nullptr)
                n += Vector3::Distance(officer->transform().position(), player->transform().position()) <= reach ? 1 : 0;
        return n;
    }
};

// The libraries' own work for the frame just played, and the crowd's update run once more for it.
struct RawWork {
    double crowdSeconds = 0, bulletSeconds = 0;
};
RawWork FrameAndRaw(Chase& chase, dtCrowd* crowd, double& frameSeconds, long& allocations) {
    gBulletSeconds = 0;
    const long before = gAllocations.load();
    auto t0 = Clock::now();
    chase.Frame();
    auto t1 = Clock::now();
    allocations += gAllocations.load() - before;
    crowd->update(kDt, nullptr);
    auto t2 = Clock::now();
    frameSeconds = std::chrono::duration<double>(t1 - t0).count();
    return {std::chrono::duration<double>(t2 - t1).count(), gBulletSeconds};
}

void BM_ChaseFrame(benchmark::State& state) {
    Chase chase(static_cast<int>(state.range(0)));
    dtCrowd* crowd = chase.navigation->impl().crowd;
    double frame = 0, raw = 0, bullet = 0;
    long allocations = 0;
    const uint64_t searchesBefore = chase.navigation->pathSearchCount();
    for (auto _ : state) {
        double f = 0;
        const RawWork r = FrameAndRaw(chase, crowd, f, allocations);
        frame += f;
        bullet += r.bulletSeconds;
        raw += r.crowdSeconds + r.bulletSeconds;
        state.SetIterationTime(f);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["raw_us"] = raw / n * 1e6;
    state.counters["bullet_us"] = bullet / n * 1e6;
    state.counters["ratio"] = frame / raw;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / n;
    state.counters["officers"] = chase.OfficersChasing();
    state.counters["within 5 m"] = chase.OfficersWithin(5);
    state.counters["searches/frame"] = static_cast<double>(chase.navigation->pathSearchCount() - searchesBefore) / n;
}
BENCHMARK(BM_ChaseFrame)->Arg(0)->Arg(10)->Arg(20)->Arg(34)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMicrosecond);

double StageMeanSeconds(const Engine& engine, const char* name) {
    for (const Profiler::Line& line : engine.profiler()->StageLines())
        if (line.name == name) return line.meanMs / 1000;
    std::abort();
}

void BM_ChaseEngineShare(benchmark::State& state) {
    Chase chase(static_cast<int>(state.range(0)));
    dtCrowd* crowd = chase.navigation->impl().crowd;
    PhysicsWorld* physics = PhysicsWorld::Current();
    double raw = 0;
    long allocations = 0;
    const double catchUpBefore = physics->stats().catchUpSeconds;
    chase.engine->SetProfiling(true);
    const double stepBefore = physics->stats().stepSeconds;
    for (auto _ : state) {
        double f = 0;
        const RawWork r = FrameAndRaw(chase, crowd, f, allocations);
        raw += r.crowdSeconds;
        state.SetIterationTime(f);
    }
    // Bullet's whole step: its internal steps and, around them, its own saving of the kinematic
    // bodies' motion and the gravity and forces of the simulated ones.
    raw += physics->stats().stepSeconds - stepBefore;
    const double n = static_cast<double>(state.iterations());
    const double physicsSeconds = StageMeanSeconds(*chase.engine, "physics") + (physics->stats().catchUpSeconds - catchUpBefore) / n;
    const double navigationSeconds = StageMeanSeconds(*chase.engine, "navigation");
    state.counters["physics_us"] = physicsSeconds * 1e6;
    state.counters["navigation_us"] = navigationSeconds * 1e6;
    state.counters["raw_us"] = raw / n * 1e6;
    state.counters["engine_ratio"] = (physicsSeconds + navigationSeconds) / (raw / n);
    const PhysicsWorld::Stats stats = physics->stats();
    state.counters["bodies"] = stats.bodies;
    state.counters["colliders"] = stats.colliders;
    int agents = 0;
    for (int i = 0; i < crowd->getAgentCount(); ++i) agents += crowd->getAgent(i)->active ? 1 : 0;
    state.counters["agents"] = agents;
}
BENCHMARK(BM_ChaseEngineShare)->Arg(0)->Arg(34)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
