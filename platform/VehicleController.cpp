// The car on Bullet's raycast vehicle (btRaycastVehicle, 3.24): suspension rays, the library's
// spring and dampers, and our own tyre friction, drivetrain and arcade helpers around them.
//
// What we change in the library's vehicle, and why:
// - Friction is our own pass (updateFriction is virtual). The library's drops the friction circle's
//   clip for a wheel whose side impulse is exactly zero, which is every wheel of a car at rest: full
//   engine force reaches the road and a car jumps off the line (bullet3 PR #3220). Ours clips every
//   wheel. Ours also takes brakes as forces (the library's are impulses per step, so braking
//   changed with the step length), brakes a wheel even while the engine drives it, measures each
//   player-driven wheel's slip, and lets roll influence act along the car's own up axis (the
//   library's uses the world's, which only works on flat ground).
// - The wheel rays skip the car itself, triggers, character controllers (people) and bodies with
//   joints (ragdolls), and keep to wheelLayers: the library's default raycaster hits anything with
//   contact response, and a car climbs onto people and launches off bodies.
// - The chassis never sleeps while the controller simulates (a sleeping chassis ignores throttle).
// - Wheel models are posed in the car's own frame from the suspension length, so they never lag
//   the body they are drawn on.
//
// Hard to flip, as arcade street racers are: a lowered centre of mass (authored on the car's
// Rigidbody), low roll influence, anti-roll bars, downforce with speed, and a cone of maxTiltAngle
// around upright that the body is not allowed to leave.
#include <optional>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletDynamics/ConstraintSolver/btContactConstraint.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PhysicsInternal.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"

namespace sb {

namespace {

constexpr int kWheelCount = 4;
constexpr float kMsToKmh = 3.6f;
constexpr float kRadPerSecToRpm = 60.0f / (2.0f * kPi);
// The lateral velocity a slip is measured against never drops below this, so that a car creeping
// at walking pace does not read as sliding.
constexpr float kSlipSpeedFloor = 1.0f;
// Reverse engages when the brake is held at or below this forward speed (km/h), and forward again
// when the throttle is held at or above minus this.
constexpr float kReverseEngageSpeed = 3.0f;
// How hard the body is turned back inside the tilt cone: the share of the excess removed per step.
constexpr float kTiltCorrection = 0.2f;
constexpr float kMaxTiltCorrectionRate = 3.0f;  // rad/s

bool IsFront(int wheel) { return wheel < 2; }
bool IsDriven(VehicleDrive drive, int wheel) {
    return drive == VehicleDrive::AllWheels || IsFront(wheel) == (drive == VehicleDrive::FrontWheels);
}

// What a wheel's ray may stand on.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* chassis = nullptr;
    const Transform* car = nullptr;
    uint32_t layers = 0;

    WheelRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == chassis || !o->hasContactResponse()) return false;
        const PhysObject* p = Phys(o);
        if (!p) return ClosestRayResultCallback::needsCollision(proxy);
        if (p->kind == PhysObject::Kind::Trigger || p->kind == PhysObject::Kind::Character) return false;
        if (p->kind == PhysObject::Kind::Body && p->body->jointCount > 0) return false;
        if (!((layers >> (p->layer & 31)) & 1u) || p->owner->transform().IsChildOf(car)) return false;
        if (o->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
        // A ground slab is a long box, which Bullet's own ray test misses; see RayHitsBox.
        btScalar fraction = 0;
        btVector3 normal;
        if (RayHitsBox(*o, m_rayFromWorld, m_rayToWorld, fraction, normal) && fraction <= m_closestHitFraction) {
            btCollisionWorld::LocalRayResult r(o, nullptr, normal, fraction);
            const_cast<WheelRay*>(this)->addSingleResult(r, true);
        }
        return false;
    }
};

class WheelRaycaster : public btVehicleRaycaster {
public:
    btCollisionWorld* world = nullptr;
    const btCollisionObject* chassis = nullptr;
    const Transform* car = nullptr;
    uint32_t layers = ~0u;

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        WheelRay ray(from, to);
        ray.chassis = chassis;
        ray.car = car;
        ray.layers = layers;
        world->rayTest(from, to, ray);
        if (!ray.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(ray.m_collisionObject);
        if (!body) return nullptr;
        result.m_hitPointInWorld = ray.m_hitPointWorld;
        result.m_hitNormalInWorld = ray.m_hitNormalWorld.normalized();
        result.m_distFraction = ray.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }
};

float SampleCurve(const std::vector<float>& curve, float t) {
    if (curve.empty()) return 1;
    if (curve.size() == 1) return curve[0];
    float x = Mathf::Clamp01(t) * static_cast<float>(curve.size() - 1);
    size_t i = std::min(static_cast<size_t>(x), curve.size() - 2);
    return Mathf::LerpUnclamped(curve[i], curve[i + 1], x - static_cast<float>(i));
}

}  // namespace

// ---- The library's vehicle with our friction ----

class RaycastVehicle : public btRaycastVehicle {
public:
    RaycastVehicle(const btVehicleTuning& tuning, btRigidBody* chassis, btVehicleRaycaster* raycaster,
                   VehicleController::Impl& owner)
        : btRaycastVehicle(tuning, chassis, raycaster), _owner(owner) {}

    void updateAction(btCollisionWorld* world, btScalar step) override;
    void updateFriction(btScalar timeStep) override;

    // Per wheel, from the last friction pass.
    struct WheelContact {
        btVector3 forward{0, 0, 0}, side{0, 0, 0};
        float sidewaysSlip = 0, forwardSlip = 0;
    };
    std::array<WheelContact, kWheelCount> contacts;

private:
    VehicleController::Impl& _owner;
};

struct VehicleController::Impl {
    VehicleController& self;
    PhysicsWorld* world = nullptr;  // the world the vehicle was built in
    btRigidBody* chassis = nullptr;
    Ref<Rigidbody> body;
    WheelRaycaster raycaster;
    std::optional<RaycastVehicle> vehicle;  // made in place: getting into a car allocates nothing
    std::array<VehicleWheel*, kWheelCount> wheels{};
    bool isInWorld = false;
    float steer = 0;           // -1..1 of the current lock, easing towards the input
    float shiftTimer = 0;
    float rearGripRecovery = 1;  // 0 while the handbrake is pulled, back to 1 after it
    btVector3 lastForward{0, 0, 1};

    explicit Impl(VehicleController& owner) : self(owner) {}

    bool Wheels();
    void Build();
    void Leave();
    void SyncWheels();
    bool CanStep() const;
    void Step(float dt);
    void Drive(float dt, const VehicleBehaviour& behaviour);
    void AfterWheels(float dt, const VehicleBehaviour& behaviour);
    void KeepUpright(float dt);
    float WheelForce(float driveInput, float forwardKmh, float dt);
};

// ---- Building and joining the world ----

bool VehicleController::Impl::Wheels() {
    wheels = self.wheels();
    for (VehicleWheel* w : wheels)
        if (!w) return false;
    return true;
}

void VehicleController::Impl::Build() {
    Leave();
    Rigidbody* rb = self.GetComponent<Rigidbody>();
    PhysicsWorld* w = PhysicsWorld::Current();
    body = rb;
    if (!Wheels() || !rb || !w) return;
    chassis = static_cast<btRigidBody*>(w->NativeBody(*rb));
    if (!chassis) return;
    world = w;
    auto* native = static_cast<btDiscreteDynamicsWorld*>(w->nativeWorld());
    raycaster.world = native;
    raycaster.chassis = chassis;
    raycaster.car = &self.transform();
    btRaycastVehicle::btVehicleTuning tuning;
    vehicle.emplace(tuning, chassis, &raycaster, *this);
    vehicle->setCoordinateSystem(0, 1, 2);
    for (int i = 0; i < kWheelCount; ++i) {
        VehicleWheel& wheel = *wheels[static_cast<size_t>(i)];
        vehicle->addWheel(btVector3(0, 0, 0), btVector3(0, -1, 0), btVector3(-1, 0, 0), wheel.suspensionRestLength, wheel.radius,
                          tuning, IsFront(i));
        wheel._vehicle = &self;
    }
    SyncWheels();
    vehicle->resetSuspension();
    chassis->setActivationState(DISABLE_DEACTIVATION);
    native->addAction(&*vehicle);
    isInWorld = true;
    lastForward = chassis->getWorldTransform().getBasis().getColumn(2);
}

void VehicleController::Impl::Leave() {
    if (isInWorld && world == PhysicsWorld::Current()) {
        static_cast<btDiscreteDynamicsWorld*>(world->nativeWorld())->removeAction(&*vehicle);
        Rigidbody* rb = body.Get();
        if (rb && world->NativeBody(*rb) == chassis) chassis->forceActivationState(ACTIVE_TAG);
    }
    for (VehicleWheel* w : wheels)
        if (w && w->_vehicle == &self) w->_vehicle = nullptr;
    isInWorld = false;
    vehicle.reset();
    chassis = nullptr;
    world = nullptr;
}

// The wheels' authored fields and places, into the library's wheels. Runs before each step, when
// the objects' transforms are those the last step left.
void VehicleController::Impl::SyncWheels() {
    const Transform& car = self.transform();
    const Quaternion toCar = Quaternion::Inverse(car.rotation());
    const PhysObject* p = Phys(chassis);
    const btVector3 com = p && p->body ? p->body->com : btVector3(0, 0, 0);
    raycaster.layers = self.wheelLayers;
    for (int i = 0; i < kWheelCount; ++i) {
        const VehicleWheel& w = *wheels[static_cast<size_t>(i)];
        btWheelInfo& info = vehicle->getWheelInfo(i);
        Vector3 local = toCar * (w.transform().position() - car.position());
        info.m_chassisConnectionPointCS = Bt(local + Vector3::up() * w.suspensionRestLength) - com;
        info.m_suspensionRestLength1 = w.suspensionRestLength;
        info.m_maxSuspensionTravelCm = w.suspensionTravel * 100;  // the library's unit
        info.m_wheelsRadius = w.radius;
        info.m_suspensionStiffness = w.suspensionStiffness;
        info.m_wheelsDampingCompression = w.dampingCompression;
        info.m_wheelsDampingRelaxation = w.dampingRelaxation;
        info.m_maxSuspensionForce = w.maxSuspensionForce;
        info.m_rollInfluence = w.rollInfluence;
    }
}

// ---- The step ----

bool VehicleController::Impl::CanStep() const {
    if (VehicleSettings::isSlowMo || !vehicle) return false;
    const Rigidbody* rb = body.Get();
    return rb && !rb->isKinematic && world == PhysicsWorld::Current() && world->NativeBody(*rb) == chassis;
}

// Bullet steps the cars inside the world's step; the profile shows them as a part of it.
void RaycastVehicle::updateAction(btCollisionWorld*, btScalar step) {
    ProfileScope scope(ProfileStage::Vehicles);
    _owner.Step(step);
}

void VehicleController::Impl::Step(float dt) {
    if (!CanStep() || dt <= 0) return;
    const VehicleBehaviour& behaviour = VehicleSettings::Instance().behaviour();
    Drive(dt, behaviour);
    vehicle->updateVehicle(dt);
    AfterWheels(dt, behaviour);
}

// Engine force of all driven wheels together (N), negative in reverse; moves the gearbox.
float VehicleController::Impl::WheelForce(float driveInput, float forwardKmh, float dt) {
    VehicleController& c = self;
    const int gears = static_cast<int>(c.gearRatios.size());
    if (gears == 0) return 0;
    float radius = 0;
    int driven = 0;
    for (int i = 0; i < kWheelCount; ++i)
        if (IsDriven(c.drive, i)) {
            radius += wheels[static_cast<size_t>(i)]->radius;
            ++driven;
        }
    radius = std::max(radius / static_cast<float>(std::max(driven, 1)), 0.05f);
    c.currentGear = std::clamp(c.currentGear, -1, gears);
    if (c.currentGear == 0) c.currentGear = 1;
    auto ratioOf = [&](int gear) { return gear < 0 ? c.reverseGearRatio : c.gearRatios[static_cast<size_t>(gear - 1)]; };
    const float perWheelRpm = std::fabs(forwardKmh / kMsToKmh) / radius * kRadPerSecToRpm;
    float fromWheels = perWheelRpm * ratioOf(c.currentGear) * c.finalDriveRatio;
    if (shiftTimer > 0) {
        shiftTimer -= dt;
    } else if (c.currentGear > 0) {
        if (fromWheels > c.shiftUpRPM && c.currentGear < gears) {
            ++c.currentGear;
            shiftTimer = c.shiftTime;
        } else if (fromWheels < c.shiftDownRPM && c.currentGear > 1) {
            --c.currentGear;
            shiftTimer = c.shiftTime;
        }
        fromWheels = perWheelRpm * ratioOf(c.currentGear) * c.finalDriveRatio;
    }
    // The clutch slips at launch, so the engine turns at least at launchRPM under throttle.
    const float launch = c.minEngineRPM + driveInput * (std::max(c.launchRPM, c.minEngineRPM) - c.minEngineRPM);
    c.engineRPM = std::min(std::max(fromWheels, launch), c.maxEngineRPM);
    if (shiftTimer > 0 || fromWheels >= c.maxEngineRPM || driveInput <= 0) return 0;
    float torque = c.maxEngineTorque + (c.isBoosting && c.currentGear > 0 ? c.nitroTorque : 0);
    torque *= SampleCurve(c.torqueCurve, c.engineRPM / std::max(c.maxEngineRPM, 1.0f)) * driveInput;
    float force = torque * ratioOf(c.currentGear) * c.finalDriveRatio * c.drivetrainEfficiency / radius;
    // The limiter fades the drive over the last 5 km/h.
    const float limit = c.currentGear < 0 ? c.maxReverseSpeed : c.maxSpeed;
    force *= Mathf::Clamp01((limit - std::fabs(forwardKmh)) / 5.0f);
    return c.currentGear < 0 ? -force : force;
}

void VehicleController::Impl::Drive(float dt, const VehicleBehaviour& behaviour) {
    VehicleController& c = self;
    const btTransform& pose = chassis->getWorldTransform();
    const btVector3 forward = pose.getBasis().getColumn(2);
    const float forwardKmh = forward.dot(chassis->getLinearVelocity()) * kMsToKmh;
    const float kmh = chassis->getLinearVelocity().length() * kMsToKmh;
    // The speed the body moved at in this step; the wheels' impulses below already hold part of
    // the next step's gravity, which would show a car at rest creeping at g x dt.
    c.speed = kmh;

    const float throttle = Mathf::Clamp01(c.throttleInput), brake = Mathf::Clamp01(c.brakeInput);
    const float handbrake = Mathf::Clamp01(c.handbrakeInput);
    // Holding the brake at a standstill backs up; the throttle drives forward again.
    if (c.canControl) {
        if (c.currentGear < 0) {
            if (throttle > 0.1f && forwardKmh > -kReverseEngageSpeed) c.currentGear = 1;
        } else if (brake > 0.1f && throttle < 0.1f && forwardKmh < kReverseEngageSpeed) {
            c.currentGear = -1;
        }
    }
    const bool reverse = c.currentGear < 0;
    // A car that cannot be controlled stands on its brakes.
    const float drivePedal = !c.canControl ? 0 : reverse ? brake : throttle;
    const float brakePedal = !c.canControl ? 1 : reverse ? throttle : brake;

    // The nitro step: the game's, or the package's own burn.
    const bool boost = c.isBoostRequested();
    IVehicleNitro* hook = nullptr;
    if (Component* h = c.nitroHandler.Get()) hook = dynamic_cast<IVehicleNitro*>(h);
    if (hook) hook->NitroStep(c, dt);
    else if (boost) c.nitroAmount = std::max(c.nitroAmount - c.nitroConsumption * dt, 0.0f);
    c.isBoosting = boost;

    const float total = WheelForce(drivePedal, forwardKmh, dt);
    int driven = 0;
    for (int i = 0; i < kWheelCount; ++i) driven += IsDriven(c.drive, i) ? 1 : 0;

    // The rear's grip drops while the handbrake is pulled and comes back over gripRecoveryTime.
    if (handbrake > 0.5f) rearGripRecovery = 0;
    else rearGripRecovery = Mathf::MoveTowards(rearGripRecovery, 1, dt / std::max(behaviour.gripRecoveryTime, 0.01f));

    // Steering: the lock narrows with speed, the wheels ease towards it, and a player-driven car
    // steers into a slide by itself.
    const float lockDegrees = Mathf::Lerp(c.maxSteerAngle, c.highSpeedSteerAngle, kmh / std::max(c.highSpeedSteerAngleAtSpeed, 1.0f)) *
                              behaviour.steerAngleFactor;
    float wanted = std::clamp(c.steerInput, -1.0f, 1.0f);
    if (wheels[2]->isPlayerDriving && wheels[3]->isPlayerDriving) wanted += behaviour.counterSteering * c.driftAngle;
    steer = Mathf::MoveTowards(steer, std::clamp(wanted, -1.0f, 1.0f), c.steerSpeed * dt);

    for (int i = 0; i < kWheelCount; ++i) {
        VehicleWheel& w = *wheels[static_cast<size_t>(i)];
        btWheelInfo& info = vehicle->getWheelInfo(i);
        const bool front = IsFront(i);
        float brakeN = brakePedal * c.brakeForce;
        if (!front) brakeN = std::max(brakeN, handbrake * c.handbrakeForce);
        info.m_brake = brakeN;
        info.m_engineForce = IsDriven(c.drive, i) && brakeN <= 0 ? total / static_cast<float>(std::max(driven, 1)) : 0;
        info.m_steering = front ? steer * lockDegrees * kDeg2Rad : 0;
        float grip = w.frictionSlip;
        if (w.isPlayerDriving) {
            grip *= front ? behaviour.frontGrip : behaviour.rearGrip * Mathf::Lerp(behaviour.handbrakeGrip, 1, rearGripRecovery);
        }
        info.m_frictionSlip = grip;
    }
}

// Our friction pass; see the top of the file for how it differs from the library's.
void RaycastVehicle::updateFriction(btScalar timeStep) {
    btRigidBody& chassis = *getRigidBody();
    const btVector3 com = chassis.getCenterOfMassPosition();
    const btVector3 up = chassis.getWorldTransform().getBasis().getColumn(1);
    int onGround = 0;
    for (int i = 0; i < getNumWheels(); ++i)
        if (m_wheelInfo[i].m_raycastInfo.m_groundObject) ++onGround;
    // Every wheel's impulses come from the same velocities, and only then are they applied: a
    // wheel that went first would otherwise change what the next one sees, and the car would pull
    // to one side.
    std::array<btScalar, kWheelCount> forwardImpulses{}, sideImpulses{};
    for (int i = 0; i < getNumWheels(); ++i) {
        btWheelInfo& wheel = m_wheelInfo[i];
        WheelContact& contact = contacts[static_cast<size_t>(i)];
        contact = WheelContact{};
        wheel.m_skidInfo = 1;
        auto* ground = static_cast<btRigidBody*>(wheel.m_raycastInfo.m_groundObject);
        if (!ground) continue;
        const btVector3& point = wheel.m_raycastInfo.m_contactPointWS;
        const btVector3& normal = wheel.m_raycastInfo.m_contactNormalWS;
        btVector3 side = getWheelTransformWS(i).getBasis().getColumn(0);
        side = (side - normal * side.dot(normal)).normalized();
        const btVector3 forward = side.cross(normal);
        btScalar sideImpulse = 0;
        resolveSingleBilateral(chassis, point, *ground, point, 0, side, sideImpulse, timeStep);

        const btVector3 velocity = chassis.getVelocityInLocalPoint(point - com);
        btScalar forwardImpulse = 0;
        if (wheel.m_engineForce != 0) {
            forwardImpulse = wheel.m_engineForce * timeStep;
        } else {
            // Brakes and rolling: the impulse that stops the wheel's rolling direction, up to the
            // brake's force over the step.
            const btScalar limit = wheel.m_brake * timeStep;
            const btScalar denominator = chassis.computeImpulseDenominator(point, forward);
            btScalar stop = denominator > 0 ? -forward.dot(velocity) / denominator / static_cast<btScalar>(onGround) : 0;
            forwardImpulse = btClamped(stop, -limit, limit);
        }

        // The friction circle, for every wheel.
        const btScalar load = std::min(wheel.m_wheelsSuspensionForce, wheel.m_maxSuspensionForce);
        const btScalar most = std::max(load, btScalar(0)) * timeStep * wheel.m_frictionSlip;
        const btScalar used = btSqrt(forwardImpulse * forwardImpulse + sideImpulse * sideImpulse);
        if (used > most) {
            wheel.m_skidInfo = used > 0 ? most / used : 0;
            forwardImpulse *= wheel.m_skidInfo;
            sideImpulse *= wheel.m_skidInfo;
        }
        forwardImpulses[static_cast<size_t>(i)] = forwardImpulse;
        sideImpulses[static_cast<size_t>(i)] = sideImpulse;
        contact.forward = forward;
        contact.side = side;
        const btScalar lateral = velocity.dot(side);
        contact.sidewaysSlip = static_cast<float>(btClamped(lateral / std::max(velocity.length(), btScalar(kSlipSpeedFloor)), btScalar(-1), btScalar(1)));
        contact.forwardSlip = static_cast<float>((1 - wheel.m_skidInfo) * (forwardImpulse >= 0 ? 1 : -1));
    }
    for (int i = 0; i < getNumWheels(); ++i) {
        const btWheelInfo& wheel = m_wheelInfo[i];
        if (!wheel.m_raycastInfo.m_groundObject) continue;
        const WheelContact& contact = contacts[static_cast<size_t>(i)];
        const btVector3 relative = wheel.m_raycastInfo.m_contactPointWS - com;
        chassis.applyImpulse(contact.forward * forwardImpulses[static_cast<size_t>(i)], relative);
        // The side force's roll about the body's own up axis, scaled by roll influence.
        const btVector3 rollArm = relative - up * (up.dot(relative) * (1 - wheel.m_rollInfluence));
        chassis.applyImpulse(contact.side * sideImpulses[static_cast<size_t>(i)], rollArm);
    }
}

// Read-outs, then the forces that keep the car on its wheels and the arcade helpers.
void VehicleController::Impl::AfterWheels(float dt, const VehicleBehaviour& behaviour) {
    VehicleController& c = self;
    int grounded = 0;
    for (int i = 0; i < kWheelCount; ++i) {
        VehicleWheel& w = *wheels[static_cast<size_t>(i)];
        const btWheelInfo& info = vehicle->getWheelInfo(i);
        const RaycastVehicle::WheelContact& contact = vehicle->contacts[static_cast<size_t>(i)];
        w.isGrounded = info.m_raycastInfo.m_isInContact;
        grounded += w.isGrounded ? 1 : 0;
        w.compression = w.isGrounded ? std::max(info.m_suspensionRestLength1 - info.m_raycastInfo.m_suspensionLength, 0.0f) : 0;
        w.steerAngle = info.m_steering * kRad2Deg;
        w.rpm = info.m_deltaRotation / dt * kRadPerSecToRpm;
        w._spin = std::fmod(info.m_rotation * kRad2Deg, 360.0f);
        w._contact = Sb(info.m_raycastInfo.m_contactPointWS);
        w._contactNormal = Sb(info.m_raycastInfo.m_contactNormalWS);
        const bool measured = w.isPlayerDriving && w.isGrounded;
        w.sidewaysSlip = measured ? contact.sidewaysSlip : 0;
        w.forwardSlip = measured ? contact.forwardSlip : 0;
        w._skid = measured ? std::max(std::fabs(w.sidewaysSlip), std::fabs(w.forwardSlip)) : 0;
    }
    c.isGrounded = grounded > 0;
    c.driftAngle = (wheels[2]->sidewaysSlip + wheels[3]->sidewaysSlip) * 0.5f;
    c.isDrifting = std::fabs(c.driftAngle) > kDriftThreshold;

    const btTransform& pose = chassis->getWorldTransform();
    const btVector3 up = pose.getBasis().getColumn(1);
    const btVector3 forward = pose.getBasis().getColumn(2);
    const btVector3 com = chassis->getCenterOfMassPosition();
    const float mass = chassis->getInvMass() > 0 ? 1 / chassis->getInvMass() : 0;

    // Anti-roll bars: the more compressed side of an axle is held up, the other pulled down.
    for (int axle = 0; axle < kWheelCount; axle += 2) {
        const VehicleWheel& left = *wheels[static_cast<size_t>(axle)];
        const VehicleWheel& right = *wheels[static_cast<size_t>(axle + 1)];
        if (!left.isGrounded && !right.isGrounded) continue;
        const float push = (left.compression - right.compression) * c.antiRollForce * dt;
        const btVector3 l = vehicle->getWheelInfo(axle).m_raycastInfo.m_hardPointWS - com;
        const btVector3 r = vehicle->getWheelInfo(axle + 1).m_raycastInfo.m_hardPointWS - com;
        chassis->applyImpulse(up * push, l);
        chassis->applyImpulse(up * -push, r);
    }

    btVector3 velocity = chassis->getLinearVelocity();
    const float metresPerSecond = velocity.length();
    if (grounded == kWheelCount) chassis->applyCentralImpulse(-up * (c.downforce * metresPerSecond * metresPerSecond * dt));
    // Air drag and rolling resistance, never more than what stops the car.
    if (metresPerSecond > 1e-3f) {
        float resist = c.airDrag * metresPerSecond * metresPerSecond + (grounded > 0 ? c.rollingResistance : 0);
        float impulse = std::min(resist * dt, mass * metresPerSecond);
        chassis->applyCentralImpulse(velocity * (-impulse / metresPerSecond));
    }

    // The arcade helpers, on the ground only: the velocity follows the heading's turn, and the
    // yaw rate is damped at speed.
    if (grounded >= 2 && metresPerSecond > 1) {
        const float turn = static_cast<float>(btAtan2(lastForward.cross(forward).dot(up), lastForward.dot(forward)));
        velocity = chassis->getLinearVelocity();
        chassis->setLinearVelocity(velocity.rotate(up, turn * std::clamp(behaviour.steeringHelper, 0.0f, 1.0f)));
        btVector3 spin = chassis->getAngularVelocity();
        const float yaw = spin.dot(up);
        const float damping = Mathf::Clamp01(behaviour.angularDragHelper * std::min(metresPerSecond * kMsToKmh / 100.0f, 1.0f) * dt);
        chassis->setAngularVelocity(spin - up * (yaw * damping));
    }
    KeepUpright(dt);
    lastForward = forward;
}

// Keeps the body within maxTiltAngle of upright: a roll or pitch beyond it is turned back.
void VehicleController::Impl::KeepUpright(float dt) {
    const btVector3 up = chassis->getWorldTransform().getBasis().getColumn(1);
    const btVector3 worldUp(0, 1, 0);
    const float tilt = static_cast<float>(btAcos(btClamped(up.dot(worldUp), btScalar(-1), btScalar(1))));
    const float limit = std::clamp(self.maxTiltAngle, 0.0f, 180.0f) * kDeg2Rad;
    if (tilt <= limit) return;
    btVector3 axis = up.cross(worldUp);
    if (axis.length2() < 1e-8f) axis = chassis->getWorldTransform().getBasis().getColumn(2);
    axis.normalize();
    btVector3 spin = chassis->getAngularVelocity();
    const float along = spin.dot(axis);
    const float back = std::min((tilt - limit) * kTiltCorrection / dt, kMaxTiltCorrectionRate);
    spin += axis * (std::max(back, along) - along);
    chassis->setAngularVelocity(spin);
}

// ---- The component ----

VehicleController::VehicleController() : _impl(std::make_unique<Impl>(*this)) {}
VehicleController::~VehicleController() = default;

bool VehicleController::isBoostRequested() const { return boostInput >= 0.8f && throttleInput >= 0.8f && nitroAmount > 5; }

std::array<VehicleWheel*, 4> VehicleController::wheels() const {
    return {frontLeftWheel.Get(), frontRightWheel.Get(), rearLeftWheel.Get(), rearRightWheel.Get()};
}

bool VehicleController::isSimulating() const { return isActiveAndEnabled() && _impl->isInWorld && _impl->CanStep(); }

// Checked at Start, when whoever made the car has set its fields.
void VehicleController::Start() {
    if (!GetComponent<Rigidbody>() || !_impl->Wheels())
        Log::Error("VehicleController on \"" + ObjectPath(*gameObject()) + "\": " +
                   (GetComponent<Rigidbody>() ? "it needs all four wheels (frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel)"
                                              : "there is no Rigidbody on its object") +
                   "; the car does not drive");
    if (!nitroHandler)
        for (const auto& c : gameObject()->components())
            if (dynamic_cast<IVehicleNitro*>(c.get())) {
                nitroHandler = c.get();
                break;
            }
}

void VehicleController::OnEnable() { _impl->Build(); }

void VehicleController::OnDisable() { _impl->Leave(); }

void VehicleController::FixedUpdate() {
    Impl& m = *_impl;
    Rigidbody* rb = GetComponent<Rigidbody>();
    PhysicsWorld* w = PhysicsWorld::Current();
    // The body or the world was replaced (a Rigidbody switched off and on, a new world): rebuild.
    if (!m.vehicle || m.world != w || !rb || rb != m.body.Get() || (w && w->NativeBody(*rb) != m.chassis) ||
        m.wheels != wheels()) {
        m.Build();
    }
    if (!m.vehicle || VehicleSettings::isSlowMo) return;
    if (!isExternallyDriven && canControl) ReadPlayerInputs();
    m.SyncWheels();
}

void VehicleController::ReadPlayerInputs() {
    const float vertical = Input::GetAxisRaw("Vertical");
    throttleInput = std::max(std::max(vertical, 0.0f), _dashboard.throttle);
    brakeInput = std::max(std::max(-vertical, 0.0f), _dashboard.brake);
    steerInput = std::clamp(Input::GetAxisRaw("Horizontal") + _dashboard.steer, -1.0f, 1.0f);
    handbrakeInput = std::max(Input::GetKey(KeyCode::Space) ? 1.0f : 0.0f, _dashboard.handbrake);
    boostInput = std::max(Input::GetKey(KeyCode::LeftShift) ? 1.0f : 0.0f, _dashboard.boost);
}

void VehicleController::ResetVehicle() {
    Impl& m = *_impl;
    throttleInput = brakeInput = steerInput = handbrakeInput = boostInput = 0;
    currentGear = 1;
    m.steer = 0;
    m.shiftTimer = 0;
    m.rearGripRecovery = 1;
    if (Rigidbody* rb = GetComponent<Rigidbody>()) {
        rb->SetVelocity(Vector3::zero());
        rb->SetAngularVelocity(Vector3::zero());
    }
    if (m.vehicle) m.vehicle->resetSuspension();
}

}  // namespace sb
