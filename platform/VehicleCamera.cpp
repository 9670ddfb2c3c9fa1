// The chase camera behind a vehicle.
#include "platform/Physics.h"
#include "platform/Presentation.h"
#include "platform/Time.h"
#include "platform/Vehicle.h"

namespace sb {

namespace {

constexpr float kCameraRadius = 0.2f;   // the room the camera keeps from walls
constexpr float kClosest = 1.0f;        // metres from the point looked at, however close a wall

}  // namespace

void VehicleCamera::SetTarget(VehicleController* vehicle) {
    targetVehicle = vehicle;
    _hasView = false;
}

void VehicleCamera::LateUpdate() {
    VehicleController* vehicle = targetVehicle.Get();
    if (!vehicle) return;
    const Transform& car = vehicle->transform();
    const Vector3 heading = Vector3::ProjectOnPlane(car.forward(), Vector3::up());
    const float carYaw = heading.SqrMagnitude() > 1e-4f ? std::atan2(heading.x, heading.z) * kRad2Deg : _yaw;
    // A new target is looked at from behind at once; then the camera swings after its turns.
    if (!_hasView || _viewOf != vehicle) {
        _yaw = carYaw;
        _hasView = true;
        _viewOf = vehicle;
    } else {
        _yaw += Mathf::DeltaAngle(_yaw, carYaw) * Mathf::Clamp01(followSpeed * Time::DeltaTime());
    }
    const Vector3 look = car.position() + Vector3::up() * lookAtHeight;
    Vector3 eye = car.position() + Vector3::up() * height - Quaternion::Euler(0, _yaw, 0) * Vector3::forward() * distance;
    const Vector3 toEye = eye - look;
    const float reach = toEye.Magnitude();
    RaycastHit hit;
    if (reach > kClosest && Physics::SphereCast(look, kCameraRadius, toEye / reach, hit, reach, collisionLayers) &&
        !hit.transform()->IsChildOf(&car)) {
        eye = look + toEye / reach * std::max(hit.distance, kClosest);
    }
    transform().SetPosition(eye);
    transform().LookAt(look);
    if (Camera* camera = GetComponent<Camera>())
        camera->fieldOfView = Mathf::Lerp(minFieldOfView, maxFieldOfView, vehicle->speed / std::max(fieldOfViewSpeed, 1.0f));
}

}  // namespace sb
