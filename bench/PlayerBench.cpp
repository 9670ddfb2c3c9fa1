// The player on foot: one frame of its components (probes, every mechanic, the state flags, compose
// and move) beside the raw sphere casts and the capsule move that frame performs, and the allocations
// of that frame (there must be none).
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Time.h"
#include "player/Climbing.h"
#include "player/Collisions.h"
#include "player/Crouching.h"
#include "player/DefaultMovement.h"
#include "player/Gravity.h"
#include "player/InputManager.h"
#include "player/Jumping.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"
#include "player/PlayerTypes.h"
#include "player/SlopeSliding.h"
#include "player/Sliding.h"

namespace {

using namespace sb;

constexpr float kDt = 0.02f;

// Flat ground with a few boxes around, the hub, and a running player that turns a degree per frame,
// so it runs in a circle of about 7 m and never leaves the ground.
struct PlayerScene {
    std::unique_ptr<Engine> engine;
    InputManager* hub = nullptr;
    GameObject* player = nullptr;
    PlayerController* controller = nullptr;
    PlayerState* state = nullptr;
    CharacterController* capsule = nullptr;
    Collisions* collisions = nullptr;
    DefaultMovement* walk = nullptr;
    Gravity* gravity = nullptr;
    Crouching* crouching = nullptr;
    Sliding* sliding = nullptr;
    SlopeSliding* slopeSliding = nullptr;
    Climbing* climbing = nullptr;

    PlayerScene() {
        RegisterPlayerTypes();
        engine = std::make_unique<Engine>(EngineSettings{"assets", 1});
        InstallPlatformModules(*engine, {});
        if (!engine->FindModule<PhysicsWorld>()) engine->AddModule(std::make_unique<PhysicsWorld>(&engine->assets()));
        Box({0, -0.5f, 0}, {200, 1, 200});
        for (int i = 0; i < 8; ++i) Box({-40.0f + 10.0f * static_cast<float>(i), 1, 25}, {2, 2, 2});

        GameObject* h = GameObject::Create("InputManager");
        h->tag = "InputManager";
        hub = h->AddComponent<InputManager>();

        player = GameObject::Create("Player");
        player->SetActive(false);
        player->tag = "Player";
        player->layer = 10;
        player->transform().SetPosition({0, 1.1f, 0});
        controller = player->AddComponent<PlayerController>();
        state = player->AddComponent<PlayerState>();
        capsule = player->AddComponent<CharacterController>();
        collisions = player->AddComponent<Collisions>();
        walk = player->AddComponent<DefaultMovement>();
        gravity = player->AddComponent<Gravity>();
        player->AddComponent<Jumping>();
        crouching = player->AddComponent<Crouching>();
        sliding = player->AddComponent<Sliding>();
        slopeSliding = player->AddComponent<SlopeSliding>();
        climbing = player->AddComponent<Climbing>();
        collisions->groundLayer = LayerMask(~(1u << 10));  // the ground is anything but the player
        collisions->ignoredLayers = LayerMask(1u << 10);
        climbing->climbingLayerMask = LayerMask(1u << 9);
        player->SetActive(true);

        hub->moveInput = {0, 1};
        for (int i = 0; i < 10; ++i) engine->Tick(kDt);
    }
    static void Box(Vector3 center, Vector3 size) {
        GameObject* g = GameObject::Create("Box");
        g->transform().SetPosition(center);
        g->AddComponent<BoxCollider>()->size = size;
    }
    void Turn() { player->transform().Rotate({0, 1, 0}); }

    // What the engine calls on the player in one frame, in the natural order.
    void PlayerFrame() {
        crouching->FixedUpdate();
        collisions->Update();
        walk->Update();
        gravity->Update();
        sliding->Update();
        slopeSliding->Update();
        climbing->Update();
        state->Update();
        controller->Update();
        crouching->LateUpdate();
    }
};

void Report(benchmark::State& state, long allocations) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

void BM_PlayerFrame(benchmark::State& state) {
    PlayerScene s;
    const long before = gAllocations.load();
    for (auto _ : state) {
        s.Turn();
        s.PlayerFrame();
    }
    Report(state, gAllocations.load() - before);
    if (!s.collisions->isGrounded) state.SkipWithError("the player left the ground");
}
BENCHMARK(BM_PlayerFrame);

// The four sphere casts of the probes, with the same shapes and masks.
void BM_RawSweeps(benchmark::State& state) {
    PlayerScene s;
    const float h = s.capsule->height, r = s.capsule->radius, sk = s.capsule->skinWidth;
    const uint32_t ground = s.collisions->groundLayer, obstacles = ~s.collisions->ignoredLayers.value;
    RaycastHit hit;
    const long before = gAllocations.load();
    for (auto _ : state) {
        s.Turn();
        const Vector3 p = s.player->transform().position();
        const Vector3 fwd = s.player->transform().forward();
        benchmark::DoNotOptimize(Physics::SphereCast(p, r, Vector3::down(), hit, h * 0.5f - r + 2 * sk, ground));
        benchmark::DoNotOptimize(Physics::SphereCast(p, r, Vector3::down(), hit, h + 2 * sk, ground));
        benchmark::DoNotOptimize(Physics::SphereCast(p - Vector3::up() * (h * 0.5f - r), r, fwd, hit, r * 0.5f, obstacles));
        benchmark::DoNotOptimize(Physics::SphereCast(p, r, Vector3::up(), hit, (h + sk) * 2, obstacles));
    }
    Report(state, gAllocations.load() - before);
}
BENCHMARK(BM_RawSweeps);

// The capsule move the frame performs: running speed along the player's forward axis.
void BM_RawMove(benchmark::State& state) {
    PlayerScene s;
    const long before = gAllocations.load();
    for (auto _ : state) {
        s.Turn();
        benchmark::DoNotOptimize(s.capsule->Move(s.player->transform().forward() * (s.walk->runSpeed * kDt)));
    }
    Report(state, gAllocations.load() - before);
}
BENCHMARK(BM_RawMove);

// For scale: a whole engine frame of the same scene (input, a fixed step of the physics world, every
// component, the other modules).
void BM_EngineFrameWithPlayer(benchmark::State& state) {
    PlayerScene s;
    const long before = gAllocations.load();
    for (auto _ : state) {
        s.Turn();
        s.engine->Tick(kDt);
    }
    Report(state, gAllocations.load() - before);
}
BENCHMARK(BM_EngineFrameWithPlayer);

}  // namespace
