// The city's people in the game scene, each case beside the library call it stands on:
// - BM_PeopleFrame: a steady frame of the whole scene, its sixty pedestrians walking their loops
//   and standing about; allocations per frame (there must be none).
// - BM_PeopleNavigation: in the same run, the navigation module's step for all of them (the agents'
//   own work round the crowd: their parameters, braking and arrival, writing their objects back)
//   against dtCrowd::update alone for the same agents; `ratio` is the first over the second.
// - BM_TenRagdollsFalling: ten people shot dead at once and the frames of their fall (1.5 s), to set
//   beside BM_PeopleFrame; allocations per frame of the fall, the deaths themselves left out.
// - BM_Shot and BM_ShotRawRay: the crosshair's ray, the hit box it meets and one point of damage,
//   against Bullet's ray test alone along the same line.
// Run from the repository's root (the scene's assets are read from ./assets).
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <DetourAlloc.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "HeadlessGame.h"
#include "LibraryAllocations.h"

#include "app/Run.h"
#include "platform/Engine.h"
#include "platform/LayerMask.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/NavigationInternal.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "population/EnemyControllerZelto.h"
#include "population/HitBox.h"

namespace {


const bool gCountingLibraries = (CountDetourAllocations(), true);

using namespace sb;
using Clock = std::chrono::steady_clock;

constexpr float kDt = 1.0f / 60.0f;
// The opening cut-scene, then long enough for every walker to be on its way and every scratch
// buffer at its working size.
constexpr int kWarmFrames = 20 * 60;

struct GameScene : HeadlessGame {
    NavigationWorld* navigation = nullptr;
    std::vector<EnemyControllerZelto*> people;

    GameScene() {
        navigation = NavigationWorld::Current();
        if (!engine->LoadSceneNow("GameScene").empty()) std::abort();
        for (Transform* t : GameObject::Find("People")->transform().children())
            if (auto* p = t->gameObject()->GetComponent<EnemyControllerZelto>()) people.push_back(p);
        Frames(kWarmFrames);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Tick(kDt);
    }
    int Walkers() const {
        int n = 0;
        for (const EnemyControllerZelto* p : people) n += p->aiType == AiType::Walk || p->aiType == AiType::Attack;
        return n;
    }
};

void AllocationsPerFrame(benchmark::State& state, long before) {
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_PeopleFrame(benchmark::State& state) {
    GameScene scene;
    long before = gAllocations.load();
    for (auto _ : state) scene.engine->Tick(kDt);
    AllocationsPerFrame(state, before);
    state.counters["people"] = static_cast<double>(scene.people.size());
    state.counters["walkers"] = scene.Walkers();
}
BENCHMARK(BM_PeopleFrame)->Iterations(1200)->Unit(benchmark::kMicrosecond);

void BM_PeopleNavigation(benchmark::State& state) {
    GameScene scene;
    dtCrowd* crowd = scene.navigation->impl().crowd;
    double wrapped = 0, raw = 0;
    long before = 0, allocations = 0;
    for (auto _ : state) {
        scene.engine->Tick(kDt);  // the pedestrians pick their next waypoints, as in any frame
        before = gAllocations.load();
        auto t0 = Clock::now();
        scene.navigation->Update();
        auto t1 = Clock::now();
        allocations += gAllocations.load() - before;
        crowd->update(kDt, nullptr);
        auto t2 = Clock::now();
        const double step = std::chrono::duration<double>(t1 - t0).count();
        wrapped += step;
        raw += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(step);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["crowd_us"] = raw / n * 1e6;
    state.counters["ratio"] = wrapped / raw;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / n;
    int active = 0;  // the people and the obstacles (the player, Big Dean)
    for (int i = 0; i < crowd->getAgentCount(); ++i) active += crowd->getAgent(i)->active ? 1 : 0;
    state.counters["crowd agents"] = active;
}
BENCHMARK(BM_PeopleNavigation)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_TenRagdollsFalling(benchmark::State& state) {
    GameScene scene;
    std::vector<EnemyControllerZelto*> ten;
    for (EnemyControllerZelto* p : scene.people)
        if (ten.size() < 10 && (p->aiType == AiType::Idle || p->aiType == AiType::NPC)) ten.push_back(p);
    constexpr int kFallFrames = 90;
    long allocations = 0;
    for (auto _ : state) {
        for (EnemyControllerZelto* p : ten) {
            p->health = 0;
            p->CheckisDead(nullptr);
        }
        scene.engine->Tick(kDt);  // the deaths: cries, money packs, bodies let go
        long before = gAllocations.load();
        auto t0 = Clock::now();
        scene.Frames(kFallFrames);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count() / kFallFrames);
        allocations += gAllocations.load() - before;
        for (EnemyControllerZelto* p : ten) p->Reset();
        scene.Frames(30);
    }
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations() * kFallFrames);
    state.counters["ragdolls"] = static_cast<double>(ten.size());
}
BENCHMARK(BM_TenRagdollsFalling)->Iterations(20)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A shot from 6 m at the chest of a pedestrian who stands its ground, the view level with it.
struct Shot {
    GameScene scene;
    EnemyControllerZelto* target = nullptr;
    Vector3 origin, direction;
    uint32_t mask = 0;

    Shot() {
        for (EnemyControllerZelto* p : scene.people)
            if (p->aiType == AiType::NPC) target = p;
        Vector3 chest = GameObject::Find("People/" + target->gameObject()->name + "/Hips/Spine")->transform().position();
        origin = chest + Vector3{6, 0.4f, 0};
        direction = (chest - origin).Normalized();
        // The crosshair's ray: everything but the player, triggers and the UI and arms layers.
        mask = ~(LayerMask::Bit("Player") | LayerMask::Bit("Trigger") | LayerMask::Bit("Ignore Raycast") |
                 LayerMask::Bit("FPS Arms") | LayerMask::Bit("UI"));
    }
};

void BM_Shot(benchmark::State& state) {
    Shot shot;
    RaycastHit hit;
    int hits = 0;
    long before = gAllocations.load();
    for (auto _ : state) {
        if (Physics::Raycast(shot.origin, shot.direction, hit, 500, shot.mask) && hit.collider)
            if (HitBox* box = hit.collider->GetComponent<HitBox>()) {
                box->TakeDamage();
                ++hits;
            }
        // Whole and calm again, so every shot is a first hit.
        shot.target->health = EnemyControllerZelto::kHealth;
        shot.target->isHit = false;
    }
    AllocationsPerFrame(state, before);
    state.counters["hits"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Shot);

void BM_ShotRawRay(benchmark::State& state) {
    Shot shot;
    auto* native = static_cast<btDiscreteDynamicsWorld*>(PhysicsWorld::Current()->nativeWorld());
    const Vector3 end = shot.origin + shot.direction * 500;
    const btVector3 from(shot.origin.x, shot.origin.y, shot.origin.z), to(end.x, end.y, end.z);
    for (auto _ : state) {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        native->rayTest(from, to, cb);
        benchmark::DoNotOptimize(cb.m_collisionObject);
    }
}
BENCHMARK(BM_ShotRawRay);

}  // namespace
