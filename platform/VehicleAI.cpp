// The AI driver: waypoint routes, brake zones and obstacle rays, fed to the vehicle each physics step.
#include <algorithm>
#include <vector>

#include "platform/Physics.h"
#include "platform/Vehicle.h"

namespace sb {

namespace {

constexpr float kSideRayDegrees = 20;
// How far under the target speed the throttle is full, and over it the brake is (km/h).
constexpr float kThrottleBand = 10;
constexpr float kBrakeBand = 8;
// Below this speed (km/h) the driver holds the car on its handbrake instead of the brake pedal,
// which at a standstill would engage reverse.
constexpr float kHoldSpeed = 5;

// Stops the car and holds it.
void Halt(VehicleController& vehicle) {
    vehicle.throttleInput = 0;
    vehicle.boostInput = 0;
    const bool isMoving = vehicle.speed > kHoldSpeed;
    vehicle.brakeInput = isMoving ? 1.0f : 0.0f;
    vehicle.handbrakeInput = isMoving ? 0.0f : 1.0f;
}

}  // namespace

// ---- Routes ----

void AIWaypointsContainer::Awake() {
    if (!waypoints.empty()) return;
    for (Transform* child : transform().children()) waypoints.emplace_back(child->gameObject());
}

Vector3 AIWaypointsContainer::WaypointPosition(int index) const {
    const int n = WaypointCount();
    if (n == 0) return transform().position();
    const GameObject* w = waypoints[static_cast<size_t>(((index % n) + n) % n)].Get();
    return w ? w->transform().position() : transform().position();
}

// ---- The driver ----

VehicleController* AICarController::Vehicle() {
    if (!_vehicle) _vehicle = GetComponent<VehicleController>();
    return _vehicle.Get();
}

// Each of the car's colliders hears the zones it enters, and a junction's zones overlap by two at
// most: room for that, made with the car, so that entering zones allocates nothing, also for a parked
// car whose driver is off (it hears its triggers all the same).
void AICarController::Awake() {
    std::vector<Collider*> colliders;
    gameObject()->GetComponentsInChildren<Collider>(colliders, true);
    _brakeZones.reserve(2 * std::max<size_t>(1, colliders.size()));
}

void AICarController::OnEnable() {
    if (VehicleController* v = Vehicle()) v->isExternallyDriven = true;
}

void AICarController::OnDisable() {
    _brakeZones.clear();
    isInBrakeZone = false;
    if (VehicleController* v = Vehicle()) {
        v->isExternallyDriven = false;
        v->throttleInput = v->brakeInput = v->steerInput = 0;
    }
}

// Brake zones are noted even while the driver's work is skipped, so that it knows where it is
// when the work resumes.
void AICarController::OnTriggerEnter(Collider& other) {
    if (auto* zone = other.gameObject()->GetComponent<AIBrakeZone>()) _brakeZones.emplace_back(zone);
}

void AICarController::OnTriggerExit(Collider& other) {
    if (auto* zone = other.gameObject()->GetComponent<AIBrakeZone>())
        for (size_t i = 0; i < _brakeZones.size(); ++i)
            if (_brakeZones[i].Get() == zone) {
                _brakeZones.erase(_brakeZones.begin() + static_cast<ptrdiff_t>(i));
                break;
            }
}

// The distance to the nearest obstacle ahead (0: none) and, from the side rays, which way to steer
// round it (-1 left .. 1 right).
float AICarController::ObstacleAhead(VehicleController& vehicle, float& steerAway) const {
    const Transform& car = vehicle.transform();
    const Vector3 origin = car.TransformPoint(rayOrigin);
    const Vector3 ahead = car.forward();
    RaycastHit hit;
    float nearest = 0;
    if (Physics::Raycast(origin, ahead, hit, obstacleRayLength, obstacleLayers)) nearest = hit.distance;
    steerAway = 0;
    for (int side = -1; side <= 1; side += 2) {
        const Vector3 dir = Quaternion::AngleAxis(kSideRayDegrees * static_cast<float>(side), car.up()) * ahead;
        if (!Physics::Raycast(origin, dir, hit, obstacleRayLength * 0.6f, obstacleLayers)) continue;
        // Something on the right steers left, and the nearer the harder.
        steerAway -= static_cast<float>(side) * (1 - hit.distance / (obstacleRayLength * 0.6f));
    }
    return nearest;
}

void AICarController::FixedUpdate() {
    VehicleController* vehicle = Vehicle();
    AIWaypointsContainer* route = waypointsContainer.Get();
    if (!vehicle || VehicleSettings::isSlowMo || !vehicle->canControl) return;
    if (isOnFrontChar) {
        // Someone stands in front of the car: it stops and waits, the route where it was.
        Halt(*vehicle);
        targetSpeed = 0;
        return;
    }
    if (!route || route->WaypointCount() == 0) return;
    const Transform& car = vehicle->transform();
    const Vector3 position = car.position();
    const int count = route->WaypointCount();
    currentWaypoint = std::clamp(currentWaypoint, 0, count - 1);

    Vector3 target = route->WaypointPosition(currentWaypoint);
    Vector3 toTarget = Vector3::ProjectOnPlane(target - position, Vector3::up());
    if (toTarget.Magnitude() < waypointReachedDistance) {
        const bool isLast = currentWaypoint == count - 1;
        if (!isLast || route->isLoop) {
            currentWaypoint = (currentWaypoint + 1) % count;
            if (currentWaypoint == 0) ++lapCount;
            target = route->WaypointPosition(currentWaypoint);
            toTarget = Vector3::ProjectOnPlane(target - position, Vector3::up());
        }
    }
    const bool isEnd = !route->isLoop && currentWaypoint == count - 1 && toTarget.Magnitude() < waypointReachedDistance;

    // Steer for the waypoint: the bearing off the car's heading, in radians.
    const Vector3 forward = Vector3::ProjectOnPlane(car.forward(), Vector3::up()).Normalized();
    const float bearing = Vector3::SignedAngle(forward, toTarget, Vector3::up()) * kDeg2Rad;
    float steer = bearing * steerSensitivity;

    // Slow for the turn after the waypoint: cornerSpeed for a right angle, full speed for straight on.
    float wanted = maximumSpeed;
    if (route->isLoop || currentWaypoint < count - 1) {
        const Vector3 next = Vector3::ProjectOnPlane(route->WaypointPosition(currentWaypoint + 1) - target, Vector3::up());
        const float turn = Vector3::Angle(toTarget, next);
        const float nearness = Mathf::Clamp01(1 - (toTarget.Magnitude() - waypointReachedDistance) / 30.0f);
        wanted = Mathf::Lerp(maximumSpeed, Mathf::LerpUnclamped(maximumSpeed, cornerSpeed, std::min(turn / 90.0f, 1.5f)), nearness);
    }
    // A sharp bearing needs a slow car too.
    wanted = std::min(wanted, Mathf::Lerp(maximumSpeed, cornerSpeed, std::fabs(bearing) / (kPi * 0.5f)));
    isInBrakeZone = false;
    for (const Ref<AIBrakeZone>& zone : _brakeZones)
        if (const AIBrakeZone* z = zone.Get()) {
            wanted = std::min(wanted, z->targetSpeed);
            isInBrakeZone = true;
        }
    float steerAway = 0;
    obstacleDistance = ObstacleAhead(*vehicle, steerAway);
    if (obstacleDistance > 0)
        wanted = std::min(wanted, maximumSpeed * Mathf::Clamp01((obstacleDistance - stopDistance) / std::max(obstacleRayLength - stopDistance, 1.0f)));
    steer += steerAway;
    if (isEnd) wanted = 0;
    targetSpeed = std::max(wanted, 0.0f);

    const float speed = vehicle->speed;
    vehicle->steerInput = std::clamp(steer, -1.0f, 1.0f);
    if (targetSpeed <= 0.5f) {
        Halt(*vehicle);
        return;
    }
    vehicle->handbrakeInput = 0;
    vehicle->boostInput = 0;
    vehicle->throttleInput = Mathf::Clamp01((targetSpeed - speed) / kThrottleBand);
    vehicle->brakeInput = speed > kHoldSpeed ? Mathf::Clamp01((speed - targetSpeed - 2) / kBrakeBand) : 0.0f;
}

}  // namespace sb
