// The physics wrappers beside the raw Bullet calls they stand on, on the same world: a ray cast, the
// player's four sphere probes, one character-controller move, and a world step with bodies at rest.
// Each pair runs in one program, so the ratio reads straight off one run (on a shared machine, run
// with --benchmark_enable_random_interleaving=true --benchmark_repetitions=9 to even out the
// order). Allocations are counted in our operator new, which also sees Bullet's (its allocator draws
// on the engine's block pool, which refills through operator new); a steady frame and the queries
// make none.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"

#include "AllocationCounter.h"

namespace {
}  // namespace

namespace {

using namespace sb;

// Runs `op` until Bullet's scratch arrays have grown to their working size, then measures it.
template <class Op>
void Measure(benchmark::State& state, const char* what, Op&& op) {
    for (int i = 0; i < 200; ++i) op();
    long before = gAllocations.load();
    for (auto _ : state) op();
    long allocs = gAllocations.load() - before;
    state.counters["allocs_per_op"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    if (allocs != 0) state.SkipWithError(what);
}


// A block of a city: a floor, 20 x 20 buildings on a 10 m grid, and a player-sized controller on a
// street. The raw calls use the same Bullet world, with a filter that lets everything through. Each
// benchmark makes its own (one engine at a time).
struct City {
    std::unique_ptr<Engine> engine;
    PhysicsWorld* world = nullptr;
    btDiscreteDynamicsWorld* native = nullptr;
    CharacterController* player = nullptr;

    City() {
        RegisterPlatformTypes();
        engine = std::make_unique<Engine>(EngineSettings{"assets", 1});
        world = engine->AddModule(std::make_unique<PhysicsWorld>());
        native = static_cast<btDiscreteDynamicsWorld*>(world->nativeWorld());
        Box({0, -0.5f, 0}, {400, 1, 400});
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                Box({static_cast<float>(i) * 10 - 95, 6, static_cast<float>(j) * 10 - 95}, {6, 12, 6});
        GameObject* p = GameObject::Create("Player");
        p->transform().SetPosition({0, 1.1f, 0});
        player = p->AddComponent<CharacterController>();
        for (int i = 0; i < 10; ++i) {
            player->Move({0, -0.1f, 0});
            engine->Tick(0.02f);
        }
        if (getenv("OPT")) static_cast<btDbvtBroadphase*>(native->getBroadphase())->optimize();
    }
    static void Box(Vector3 c, Vector3 size) {
        GameObject* g = GameObject::Create("Block");
        g->transform().SetPosition(c);
        g->AddComponent<BoxCollider>()->size = size;
    }
};


// Rays across the block at head height and straight down, hitting buildings and the floor.
Ray RayNumber(int i) {
    float f = static_cast<float>(i % 64);
    if (i % 2) return Ray({f - 32, 30, f * 0.7f - 20}, Vector3::down());
    return Ray({-100, 1.6f, f * 3 - 96}, Vector3{1, 0, 0.1f});
}

void BM_Raycast(benchmark::State& state) {
    City city;
    RaycastHit hit;
    int i = 0;
    Measure(state, "a ray cast allocated", [&] {
        benchmark::DoNotOptimize(Physics::Raycast(RayNumber(i++), hit, 300));
        benchmark::DoNotOptimize(hit);
    });
}
BENCHMARK(BM_Raycast);

// Lets everything through, as a plain Bullet user's callback would; `skip` is left out.
template <class Base>
struct RawFilter : Base {
    using Base::Base;
    const btCollisionObject* skip = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject != skip; }
};

void BM_RaycastRaw(benchmark::State& state) {
    City city;
    int i = 0;
    Measure(state, "a raw ray cast allocated", [&] {
        Ray r = RayNumber(i++);
        btVector3 from(r.origin.x, r.origin.y, r.origin.z);
        Vector3 e = r.GetPoint(300);
        btVector3 to(e.x, e.y, e.z);
        RawFilter<btCollisionWorld::ClosestRayResultCallback> cb(from, to);
        cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces;
        city.native->rayTest(from, to, cb);
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    });
}
BENCHMARK(BM_RaycastRaw);

// The player's probes: ground, slope, front and above, sphere casts of the capsule's radius from
// inside the player's own capsule.
constexpr float kH = 2, kR = 0.5f, kS = 0.08f;

void BM_PlayerProbes(benchmark::State& state) {
    City city;
    Vector3 c = city.player->transform().position();
    RaycastHit ground, down, front, above;
    Measure(state, "the probes allocated", [&] {
        Physics::SphereCast(c, kR, Vector3::down(), ground, kH * 0.5f - kR + 2 * kS);
        Physics::SphereCast(c, kR, Vector3::down(), down, kH + 2 * kS);
        Physics::SphereCast(c - Vector3::up() * (kH * 0.5f - kR), kR, Vector3::forward(), front, kR * 0.5f);
        Physics::SphereCast(c, kR, Vector3::up(), above, (kH + kS) * 2);
        benchmark::DoNotOptimize(ground);
    });
}
BENCHMARK(BM_PlayerProbes);

// Plain sweeps meet the player's capsule too and solve its deep overlap each time; the second
// variant leaves the capsule out by hand, which is the work our wrapper really stands on.
void ProbesRaw(benchmark::State& state, bool skipSelf) {
    City city;
    Vector3 c = city.player->transform().position();
    const btCollisionObject* self = nullptr;
    if (skipSelf) {
        auto* native = city.native;
        for (int i = 0; i < native->getNumCollisionObjects(); ++i) {
            const btCollisionObject* o = native->getCollisionObjectArray()[i];
            btVector3 d = o->getWorldTransform().getOrigin() - btVector3(c.x, c.y, c.z);
            if (d.length2() < 1e-6f) self = o;
        }
    }
    btSphereShape sphere(kR);
    auto sweep = [&](Vector3 from, Vector3 dir, float length) {
        Vector3 to = from + dir * length;
        btTransform a(btQuaternion::getIdentity(), btVector3(from.x, from.y, from.z));
        btTransform b(btQuaternion::getIdentity(), btVector3(to.x, to.y, to.z));
        RawFilter<btCollisionWorld::ClosestConvexResultCallback> cb(a.getOrigin(), b.getOrigin());
        cb.skip = self;
        city.native->convexSweepTest(&sphere, a, b, cb, 0);
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
    };
    Measure(state, "the raw probes allocated", [&] {
        sweep(c, Vector3::down(), kH * 0.5f - kR + 2 * kS);
        sweep(c, Vector3::down(), kH + 2 * kS);
        sweep(c - Vector3::up() * (kH * 0.5f - kR), Vector3::forward(), kR * 0.5f);
        sweep(c, Vector3::up(), (kH + kS) * 2);
    });
}
void BM_PlayerProbesRaw(benchmark::State& state) { ProbesRaw(state, false); }
void BM_PlayerProbesRawSkippingSelf(benchmark::State& state) { ProbesRaw(state, true); }
BENCHMARK(BM_PlayerProbesRaw);
BENCHMARK(BM_PlayerProbesRawSkippingSelf);

// One walking move on the street: out of overlaps, the step up, the side and the step down.
void BM_ControllerMove(benchmark::State& state) {
    City city;
    int i = 0;
    Measure(state, "a controller move allocated", [&] {
        float dir = (i++ / 50) % 2 ? -1.0f : 1.0f;  // to and fro along the street
        benchmark::DoNotOptimize(city.player->Move(Vector3{dir * 0.1f, -0.1f, 0}));
    });
}
BENCHMARK(BM_ControllerMove);

// The Bullet calls that move makes: an overlap test and three capsule sweeps that leave the
// player's own capsule out, and moving that capsule.
void BM_ControllerMoveRaw(benchmark::State& state) {
    City city;
    const float r = kR + kS, h = kH + 2 * kS;
    btCapsuleShape capsule(r, h - 2 * r);
    btCollisionObject probe;
    probe.setCollisionShape(&capsule);
    struct Overlaps : btCollisionWorld::ContactResultCallback {
        btScalar deepest = 0;
        const btCollisionObject* skip = nullptr;
        bool needsCollision(btBroadphaseProxy* proxy) const override { return proxy->m_clientObject != skip; }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int, const btCollisionObjectWrapper*, int,
                                 int) override {
            deepest = std::min(deepest, cp.getDistance());
            return 0;
        }
    };
    // The player's capsule is a kinematic object of the world; find it to move it as Move does.
    Vector3 c = city.player->transform().position();
    btCollisionObject* self = nullptr;
    for (int i = 0; i < city.native->getNumCollisionObjects(); ++i) {
        btCollisionObject* o = city.native->getCollisionObjectArray()[i];
        if ((o->getWorldTransform().getOrigin() - btVector3(c.x, c.y, c.z)).length2() < 1e-6f) self = o;
    }
    auto sweep = [&](Vector3 from, Vector3 delta) {
        Vector3 to = from + delta;
        btTransform a(btQuaternion::getIdentity(), btVector3(from.x, from.y, from.z));
        btTransform b(btQuaternion::getIdentity(), btVector3(to.x, to.y, to.z));
        RawFilter<btCollisionWorld::ClosestConvexResultCallback> cb(a.getOrigin(), b.getOrigin());
        cb.skip = self;
        city.native->convexSweepTest(&capsule, a, b, cb, 0);
        return cb.m_closestHitFraction;
    };
    int i = 0;
    Measure(state, "the raw move allocated", [&] {
        float dir = (i++ / 50) % 2 ? -1.0f : 1.0f;
        probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
        Overlaps o;
        o.skip = self;
        city.native->contactTest(&probe, o);
        benchmark::DoNotOptimize(o.deepest);
        benchmark::DoNotOptimize(sweep(c, {0, 0.3f, 0}));
        benchmark::DoNotOptimize(sweep(c + Vector3{0, 0.3f, 0}, {dir * 0.1f, 0, 0}));
        benchmark::DoNotOptimize(sweep(c + Vector3{dir * 0.1f, 0.3f, 0}, {0, -0.4f, 0}));
        c.x += dir * 0.1f;
        if (self) {
            self->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(c.x, c.y, c.z)));
            city.native->updateSingleAabb(self);
        }
    });
}
BENCHMARK(BM_ControllerMoveRaw);

// ---- A world step with N boxes at rest on a floor ----

struct RestingWorld {
    std::unique_ptr<Engine> engine;
    PhysicsWorld* world = nullptr;

    explicit RestingWorld(int n) {
        RegisterPlatformTypes();
        engine = std::make_unique<Engine>(EngineSettings{"assets", 1});
        world = engine->AddModule(std::make_unique<PhysicsWorld>());
        GameObject* floor = GameObject::Create("Floor");
        floor->transform().SetPosition({0, -0.5f, 0});
        floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
        for (int i = 0; i < n; ++i) {
            GameObject* g = GameObject::Create("Crate");
            g->transform().SetPosition({static_cast<float>(i % 20) * 2 - 20, 0.5f, static_cast<float>(i / 20) * 2 - 20});
            g->AddComponent<BoxCollider>();
            g->AddComponent<Rigidbody>();
        }
        for (int i = 0; i < 400 && world->stats().awakeBodies > 0; ++i) engine->Tick(0.02f);
    }
};

struct RawRestingWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape floorShape{btVector3(100, 0.5f, 100)};
    btBoxShape crateShape{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    explicit RawRestingWorld(int n) {
        world.setForceUpdateAllAabbs(false);  // as our world is set up
        world.setGravity(btVector3(0, -9.81f, 0));
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
        bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
        bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
        world.addRigidBody(bodies.back().get());
        btVector3 inertia;
        crateShape.calculateLocalInertia(1, inertia);
        // The same body settings as our Rigidbody's defaults: friction 0.6 and an angular drag of
        // 0.05 per second, which Bullet applies as a damping power each step.
        const float angularDamping = 1.0f - std::pow(1.0f / (1.0f + 0.02f * 0.05f), 1.0f / 0.02f);
        for (int i = 0; i < n; ++i) {
            btRigidBody::btRigidBodyConstructionInfo ci(1, nullptr, &crateShape, inertia);
            ci.m_friction = 0.6f;
            ci.m_angularDamping = angularDamping;
            bodies.push_back(std::make_unique<btRigidBody>(ci));
            bodies.back()->setWorldTransform(btTransform(
                btQuaternion::getIdentity(), btVector3(static_cast<float>(i % 20) * 2 - 20, 0.5f, static_cast<float>(i / 20) * 2 - 20)));
            world.addRigidBody(bodies.back().get());
        }
        for (int i = 0; i < 400; ++i) world.stepSimulation(0.02f, 0);
    }
    ~RawRestingWorld() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
};

void BM_WorldStepAtRest(benchmark::State& state) {
    RestingWorld w(static_cast<int>(state.range(0)));
    if (w.world->stats().awakeBodies != 0) state.SkipWithError("the crates did not come to rest");
    Measure(state, "a step at rest allocated", [&] { w.world->FixedStep(0.02f); });
}
BENCHMARK(BM_WorldStepAtRest)->Arg(50)->Arg(200);

void BM_WorldStepAtRestRaw(benchmark::State& state) {
    RawRestingWorld w(static_cast<int>(state.range(0)));
    Measure(state, "a raw step at rest allocated", [&] { w.world.stepSimulation(0.02f, 0); });
}
BENCHMARK(BM_WorldStepAtRestRaw)->Arg(50)->Arg(200);

// A whole engine frame with 200 bodies at rest and the player probing and moving.
void BM_FrameAtRest(benchmark::State& state) {
    RestingWorld w(200);
    GameObject* p = GameObject::Create("Player");
    p->transform().SetPosition({30, 1.1f, 30});
    auto* cc = p->AddComponent<CharacterController>();
    for (int i = 0; i < 10; ++i) {
        cc->Move({0, -0.1f, 0});
        w.engine->Tick(0.02f);
    }
    RaycastHit hit;
    Measure(state, "a frame at rest allocated", [&] {
        cc->Move({0, -0.1f, 0});
        Vector3 c = p->transform().position();
        Physics::SphereCast(c, 0.5f, Vector3::down(), hit, 0.66f);
        Physics::Raycast(c, Vector3::forward(), hit, 50);
        w.engine->Tick(0.02f);
    });
}
BENCHMARK(BM_FrameAtRest);

}  // namespace
