// Ten AI-driven cars on a loop and one player car circling, as a frame of our vehicle package, beside
// the same eleven cars as plain Bullet raycast vehicles doing the same work in the same run: each AI
// car casts its three obstacle rays and steers for its waypoint, every wheel model is posed, and the
// world steps once. The ratio of the two is the package's overhead (run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=9 on a shared machine).
// Allocations are counted in our operator new, which also sees Bullet's block pool refill; a steady
// frame makes none.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <benchmark/benchmark.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/PlatformTypes.h"
#include "platform/Vehicle.h"

#include "AllocationCounter.h"

namespace {

using namespace sb;

// Shared by both builds of the scene, as are the constants below, so the two benchmarks keep the
// same number of cars, step, route and wheel positions. Change them here and both sides change
// together; the boxes, masses and forces are written out twice and have to be kept equal by hand.
constexpr int kAICars = 10;
constexpr float kStep = 0.02f;
constexpr float kLoopRadius = 90;
constexpr int kWaypoints = 12;
constexpr float kWheelX = 0.78f, kWheelY = 0.33f, kWheelZ = 1.25f;

// Index 0 gives (0, 0, 90) and index 3 a quarter turn, (90, 0, 0). An index of kWaypoints or more
// simply goes round again, since sine and cosine repeat.
Vector3 LoopPoint(int i) {
    const float a = 2 * kPi * static_cast<float>(i) / kWaypoints;
    return {std::sin(a) * kLoopRadius, 0, std::cos(a) * kLoopRadius};
}

// Runs `frame` until Bullet's scratch arrays have grown to their working size, then measures it.
template <class Frame>
void Measure(benchmark::State& state, const char* what, Frame&& frame) {
    // 300 frames of 0.02 s are 6 s of driving, in which the cars also settle on their wheels and
    // gather speed. This runs outside the timed loop.
    for (int i = 0; i < 300; ++i) frame();
    long before = gAllocations.load();
    for (auto _ : state) frame();
    // Read straight after the loop, before the counters below are set, because filling the counter
    // map allocates too.
    long allocs = gAllocations.load() - before;
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    if (allocs != 0) state.SkipWithError(what);
}

// ---- Our package ----

struct OurCars {
    // Comes before any GameObject is made. The pointers below only borrow components of the
    // engine's objects and are good for as long as this engine lives.
    std::unique_ptr<Engine> engine;
    VehicleController* player = nullptr;
    std::vector<AICarController*> drivers;

    OurCars() {
        RegisterPlatformTypes();
        engine = std::make_unique<Engine>(EngineSettings{"assets", 1});
        engine->AddModule(std::make_unique<PhysicsWorld>());
        GameObject* ground = GameObject::Create("Ground");
        ground->transform().SetLocalScale({40, 1, 40});
        ground->AddComponent<MeshCollider>()->shape = "Plane";
        GameObject::Create("Skidmarks")->AddComponent<VehicleSkidmarks>();
        GameObject* loop = GameObject::Create("Loop");
        for (int i = 0; i < kWaypoints; ++i) GameObject::Create("Waypoint", &loop->transform())->transform().SetPosition(LoopPoint(i));
        auto* route = loop->AddComponent<AIWaypointsContainer>();
        for (int c = 0; c < kAICars; ++c) {
            // Multiplying before dividing spreads the cars over the whole loop: 0 to 9 become
            // waypoints 0, 1, 2, 3, 4, 6, 7, 8, 9 and 10, leaving 5 and 11 empty. Dividing first
            // would put the cars on the first ten.
            const int at = c * kWaypoints / kAICars;
            const Vector3 p = LoopPoint(at), next = LoopPoint(at + 1);
            VehicleController* car = Car(p, Quaternion::LookRotation(next - p));
            auto* ai = car->gameObject()->AddComponent<AICarController>();
            ai->waypointsContainer = route;
            // Each car starts on one waypoint, facing the next, and that next one is its first
            // target. RawCars starts its cars the same way.
            ai->currentWaypoint = (at + 1) % kWaypoints;
            drivers.push_back(ai);
        }
        player = Car({0, 0, 0}, Quaternion::identity());
        player->isExternallyDriven = true;
        for (VehicleWheel* w : player->wheels()) w->isPlayerDriving = true;
        // The player circles at full lock with the throttle half down, sliding now and then.
        player->throttleInput = 0.6f;
        player->steerInput = 1;
    }

    // Makes one car with its colliders, body, controller and four wheels. The sizes, mass and
    // lowered centre of mass are repeated in RawCars, where Bullet takes half extents: 1.64 wide
    // here is 0.82 there.
    static VehicleController* Car(Vector3 position, Quaternion rotation) {
        GameObject* car = GameObject::Create("Car");
        car->transform().SetPositionAndRotation(position, rotation);
        auto Box = [&](const char* name, Vector3 centre, Vector3 size) {
            GameObject* g = GameObject::Create(name, &car->transform());
            g->transform().SetLocalPosition(centre);
            g->AddComponent<BoxCollider>()->size = size;
        };
        Box("Body", {0, 0.625f, 0}, {1.64f, 0.65f, 4.0f});
        Box("Cabin", {0, 1.2f, -0.3f}, {1.46f, 0.5f, 2.2f});
        auto* rb = car->AddComponent<Rigidbody>();
        rb->mass = 1200;
        rb->centerOfMassOffset = {0, -0.35f, 0};
        auto* vehicle = car->AddComponent<VehicleController>();
        Ref<VehicleWheel>* slots[] = {&vehicle->frontLeftWheel, &vehicle->frontRightWheel, &vehicle->rearLeftWheel, &vehicle->rearRightWheel};
        for (int i = 0; i < 4; ++i) {
            GameObject* w = GameObject::Create("Wheel", &car->transform());
            // Odd indices are on the right and the first two in front, which must agree with the
            // order of `slots`: index 1 gives x 0.78 and z 1.25, the front right wheel.
            w->transform().SetLocalPosition({i % 2 ? kWheelX : -kWheelX, kWheelY, i < 2 ? kWheelZ : -kWheelZ});
            auto* wheel = w->AddComponent<VehicleWheel>();
            wheel->wheelModel = GameObject::Create("Model", &w->transform());
            *slots[i] = wheel;
        }
        return vehicle;
    }
};

void BM_VehicleFrame(benchmark::State& state) {
    OurCars cars;
    Measure(state, "a frame of the cars allocated", [&] { cars.engine->Tick(kStep); });
    float kmh = 0, height = 0;
    for (AICarController* ai : cars.drivers) {
        // Dividing each term by the number of cars makes the sum a mean. The counters have the
        // same names as RawFrame's, so the two runs can be compared for how the cars drove as well
        // as for time.
        kmh += ai->GetComponent<VehicleController>()->speed / kAICars;
        height += ai->transform().position().y / kAICars;
    }
    state.counters["ai_kmh"] = kmh;
    state.counters["ai_height"] = height;
    state.counters["player_kmh"] = cars.player->speed;
    state.counters["player_height"] = cars.player->transform().position().y;
}
BENCHMARK(BM_VehicleFrame)->Unit(benchmark::kMicrosecond);

// ---- The same on plain Bullet ----

// Bullet's default raycaster, as in its demos, tests every wheel ray against the car's own chassis
// too; a plain user who knows that skips it, which is the work our raycaster stands on.
struct SkipOwnChassis : btVehicleRaycaster {
    // Both pointers are borrowed and must be set before the first castRay; RawCars does so before
    // it builds the vehicle.
    btDynamicsWorld* world = nullptr;
    const btCollisionObject* chassis = nullptr;
    struct Ray : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        const btCollisionObject* skip = nullptr;
        // A broadphase proxy's client object is its collision object, so the chassis is dropped
        // before its shapes are tested. The base call keeps Bullet's usual group and mask filter.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return proxy->m_clientObject != skip && ClosestRayResultCallback::needsCollision(proxy);
        }
    };
    // A null return tells btRaycastVehicle that the wheel is in the air. Otherwise it reads the
    // hit from `result`, and the distance as a fraction of the ray: 0.9 of a 0.63 ray is 0.567.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        Ray ray(from, to);
        ray.skip = chassis;
        world->rayTest(from, to, ray);
        // `upcast` reads the object it is given, so it is called only after a hit. It returns null
        // for anything that is not a rigid body, which then counts as no ground.
        const btRigidBody* body = ray.hasHit() ? btRigidBody::upcast(ray.m_collisionObject) : nullptr;
        if (!body || !body->hasContactResponse()) return nullptr;
        result.m_hitPointInWorld = ray.m_hitPointWorld;
        result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
        result.m_distFraction = ray.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }
};

struct RawCars {
    // Declaration order matters: each member takes the addresses of earlier ones, and destruction
    // runs backwards, so the world goes before the solver, broadphase and dispatcher it uses.
    // Those stored addresses also mean a RawCars must stay where it was built.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    // The BVH shape keeps a pointer to this mesh and does not copy the triangles, so the mesh has
    // to outlive the shape.
    btTriangleMesh groundMesh;
    std::unique_ptr<btBvhTriangleMeshShape> groundShape;
    std::unique_ptr<btRigidBody> ground;
    btBoxShape body{btVector3(0.82f, 0.325f, 2.0f)};
    btBoxShape cabin{btVector3(0.73f, 0.25f, 1.1f)};
    btCompoundShape chassisShape;
    btDefaultVehicleRaycaster raycaster{&world};
    struct Car {
        std::unique_ptr<btRigidBody> body;
        // Null when the shared default raycaster is used. Declared before `vehicle`, which holds a
        // plain pointer to it, so that the vehicle is destroyed first.
        std::unique_ptr<SkipOwnChassis> ownRays;
        std::unique_ptr<btRaycastVehicle> vehicle;
        int waypoint = 0;
    };
    std::vector<Car> cars;  // the AI cars, then the player's

    explicit RawCars(bool skipOwnChassis) {
        world.setForceUpdateAllAabbs(false);  // as our world is set up
        world.setGravity(btVector3(0, -9.81f, 0));
        const float h = 200;
        // Both triangles are wound so that their normals point up. The square reaches 200 from the
        // origin on each side, well past the loop's radius of 90.
        groundMesh.addTriangle(btVector3(-h, 0, -h), btVector3(-h, 0, h), btVector3(h, 0, h));
        groundMesh.addTriangle(btVector3(-h, 0, -h), btVector3(h, 0, h), btVector3(h, 0, -h));
        groundShape = std::make_unique<btBvhTriangleMeshShape>(&groundMesh, true);
        btRigidBody::btRigidBodyConstructionInfo gi(0, nullptr, groundShape.get());
        ground = std::make_unique<btRigidBody>(gi);
        world.addRigidBody(ground.get());
        // The chassis as ours is built: the two boxes about the lowered centre of mass.
        const btVector3 com(0, 0.78f - 0.35f, -0.08f);
        // A Bullet body's origin is its centre of mass, so each box is shifted by `com`. Its 0.78
        // and -0.08 are the boxes' centre weighted by volume, 4.264 and 1.606: (4.264 * 0.625 +
        // 1.606 * 1.2) / 5.87 = 0.782 and 1.606 * -0.3 / 5.87 = -0.082. Lowering by 0.35 leaves a
        // height of 0.43.
        chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.625f, 0) - com), &body);
        chassisShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 1.2f, -0.3f) - com), &cabin);
        // One more round than there are AI cars. The player's car must come last, since Frame and
        // RawFrame find it with `cars.back()`.
        for (int c = 0; c <= kAICars; ++c) {
            const bool isPlayer = c == kAICars;
            const int at = c * kWaypoints / kAICars;
            Vector3 p = isPlayer ? Vector3{} : LoopPoint(at);
            Vector3 next = isPlayer ? Vector3::forward() : LoopPoint(at + 1);
            Quaternion q = Quaternion::LookRotation(next - p);
            btTransform pose(btQuaternion(q.x, q.y, q.z, q.w), btVector3(p.x, p.y, p.z) + btVector3(0, 0.78f - 0.35f, -0.08f));
            btVector3 inertia;
            chassisShape.calculateLocalInertia(1200, inertia);
            btRigidBody::btRigidBodyConstructionInfo ci(1200, nullptr, &chassisShape, inertia);
            ci.m_startWorldTransform = pose;
            ci.m_friction = 0.6f;
            Car car;
            car.body = std::make_unique<btRigidBody>(ci);
            // A car that fell asleep would drop out of the simulation and make the frame look
            // cheaper than it is.
            car.body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(car.body.get());
            btRaycastVehicle::btVehicleTuning tuning;
            // addWheel copies these values into each wheel, so they have to be set before the
            // wheels are added.
            tuning.m_suspensionStiffness = 40;
            tuning.m_suspensionCompression = 2.5f;
            tuning.m_suspensionDamping = 3.2f;
            tuning.m_maxSuspensionTravelCm = 20;
            tuning.m_frictionSlip = 1.3f;
            tuning.m_maxSuspensionForce = 25000;
            if (skipOwnChassis) {
                car.ownRays = std::make_unique<SkipOwnChassis>();
                car.ownRays->world = &world;
                car.ownRays->chassis = car.body.get();
            }
            // The cast gives both branches of the conditional a common type, as the two raycasters
            // share only their base class.
            car.vehicle = std::make_unique<btRaycastVehicle>(tuning, car.body.get(),
                                                             car.ownRays ? static_cast<btVehicleRaycaster*>(car.ownRays.get()) : &raycaster);
            // Right, up and forward are the x, y and z axes; Drive relies on this when it reads
            // the forward direction from column 2.
            car.vehicle->setCoordinateSystem(0, 1, 2);
            for (int i = 0; i < 4; ++i) {
                // The suspension hangs from 0.3 above the wheel's centre, which is its rest
                // length. With the 0.33 radius the ray is 0.63 long and ends at the height of the
                // car's origin.
                btVector3 point(i % 2 ? kWheelX : -kWheelX, kWheelY + 0.3f, i < 2 ? kWheelZ : -kWheelZ);
                btWheelInfo& w = car.vehicle->addWheel(point - com, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.33f, tuning, i < 2);
                w.m_rollInfluence = 0.15f;
            }
            world.addAction(car.vehicle.get());
            car.waypoint = (at + 1) % kWaypoints;
            // Moving a Car moves only its owning pointers, so the addresses the world already
            // holds stay valid when the vector grows.
            cars.push_back(std::move(car));
        }
    }
    // The cars are destroyed before the world, which keeps plain pointers to them and visits its
    // collision objects in its own destructor. They must be taken out first.
    ~RawCars() {
        for (Car& c : cars) {
            world.removeAction(c.vehicle.get());
            world.removeRigidBody(c.body.get());
        }
        world.removeRigidBody(ground.get());
    }

    // An AI car's work: three rays from its bumper, the bearing of its waypoint, pedals and steering.
    void Drive(Car& car) {
        const btTransform& pose = car.body->getWorldTransform();
        const btVector3 forward = pose.getBasis().getColumn(2), up = pose.getBasis().getColumn(1);
        // The point (0, 0.6, 2.2) of the car, measured from the centre of mass. It lies 0.2 ahead
        // of the body box, so the rays start outside their own chassis.
        const btVector3 origin = pose * btVector3(0, 0.6f - 0.43f, 2.2f + 0.08f);
        float nearest = 0;
        for (int r = -1; r <= 1; ++r) {
            const btVector3 to = origin + forward.rotate(up, 0.35f * static_cast<float>(r)) * (r == 0 ? 20.0f : 12.0f);
            btCollisionWorld::ClosestRayResultCallback ray(origin, to);
            world.rayTest(origin, to, ray);
            // Only the middle ray sets the speed; the side rays are cast for their cost. Zero
            // stands for nothing ahead.
            if (r == 0 && ray.hasHit()) nearest = ray.m_closestHitFraction * 20;
        }
        const Vector3 target = LoopPoint(car.waypoint);
        const btVector3 toTarget = btVector3(target.x, 0, target.z) - btVector3(pose.getOrigin().x(), 0, pose.getOrigin().z());
        // The switch shows in the next frame, as `toTarget` is already worked out for this one.
        if (toTarget.length() < 6) car.waypoint = (car.waypoint + 1) % kWaypoints;
        // The cross product's height is positive when the target lies to the right, so the angle
        // comes out signed, from -pi to pi, with the sign setSteeringValue is given below.
        const float bearing = btAtan2(forward.cross(toTarget).dot(btVector3(0, 1, 0)), forward.dot(toTarget));
        const float kmh = car.body->getLinearVelocity().length() * 3.6f;
        // An obstacle 13 ahead gives 60 * (13 - 6) / 14 = 30 km/h, and at 6 or nearer the car
        // wants to stop.
        const float wanted = nearest > 0 ? 60 * std::clamp((nearest - 6) / 14, 0.0f, 1.0f) : 60;
        const float throttle = std::clamp((wanted - kmh) / 10, 0.0f, 1.0f);
        for (int i = 0; i < 4; ++i) {
            car.vehicle->applyEngineForce(i >= 2 ? throttle * 3000 : 0, i);
            // Throttle fades out over the last 10 km/h below the wanted speed, and the brake waits
            // until 2 above it. Between the two the car coasts instead of switching from one to
            // the other each frame.
            car.vehicle->setBrake(kmh > wanted + 2 ? 100.0f : 0.0f, i);
            // Full lock, 0.35 rad, is reached at a bearing of 2/3 rad. A bearing of 0.4 gives 0.6
            // * 0.35 = 0.21.
            car.vehicle->setSteeringValue(i < 2 ? std::clamp(bearing * 1.5f, -1.0f, 1.0f) * 0.35f : 0, i);
        }
    }

    void Frame() {
        for (int c = 0; c < kAICars; ++c) Drive(cars[static_cast<size_t>(c)]);
        Car& player = cars.back();
        for (int i = 0; i < 4; ++i) {
            // 1800 is the 0.6 throttle of the player in OurCars times the 3000 that Drive uses for
            // a full one.
            player.vehicle->applyEngineForce(i >= 2 ? 1800 : 0, i);
            player.vehicle->setSteeringValue(i < 2 ? 0.6f : 0, i);
        }
        // With no substeps allowed Bullet takes one step of exactly kStep. Its default would cut
        // the time into steps of 1/60 s and do one in some frames and two in others.
        world.stepSimulation(kStep, 0);
        for (Car& c : cars)
            for (int i = 0; i < 4; ++i) c.vehicle->updateWheelTransform(i, true);
    }
};

void RawFrame(benchmark::State& state, bool skipOwnChassis) {
    RawCars cars(skipOwnChassis);
    Measure(state, "a raw frame of the cars allocated", [&] { cars.Frame(); });
    float kmh = 0, height = 0;
    for (int c = 0; c < kAICars; ++c) {
        kmh += cars.cars[static_cast<size_t>(c)].body->getLinearVelocity().length() * 3.6f / kAICars;
        // This is the height of the centre of mass, 0.43 above the origin that the boxes and
        // wheels are measured from.
        height += cars.cars[static_cast<size_t>(c)].body->getWorldTransform().getOrigin().y() / kAICars;
    }
    state.counters["ai_kmh"] = kmh;
    state.counters["ai_height"] = height;
    state.counters["player_kmh"] = cars.cars.back().body->getLinearVelocity().length() * 3.6f;
    state.counters["player_height"] = cars.cars.back().body->getWorldTransform().getOrigin().y();
}
void BM_VehicleFrameRaw(benchmark::State& state) { RawFrame(state, false); }
void BM_VehicleFrameRawSkippingOwnChassis(benchmark::State& state) { RawFrame(state, true); }
BENCHMARK(BM_VehicleFrameRaw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleFrameRawSkippingOwnChassis)->Unit(benchmark::kMicrosecond);

}  // namespace
