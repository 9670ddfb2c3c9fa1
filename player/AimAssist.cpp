#include "player/AimAssist.h"

#include "platform/Physics.h"
#include "platform/Time.h"
#include "player/AimAssistTarget.h"
#include "player/CameraLook.h"

namespace sb {

void AimAssist::Awake() {
    if (!cameraLook) cameraLook = GetComponent<CameraLook>();
}

// Only the frame reads what the cast found, so a frame of several physics steps casts once, after
// them. The physics step has brought the world up to date by then: a cast from a physics-step
// callback, the first query of its frame, would bring it up to date itself (every animated bone of
// the city's people) and the step would check it all again.
void AimAssist::FixedUpdate() { _isCastDue = true; }

void AimAssist::CastForTarget() {
    const Transform& cam = transform();
    RaycastHit hit;
    _targetDetected = false;
    if (!Physics::SphereCast(cam.position(), radius, cam.forward(), hit, kCastLength, Physics::kDefaultRaycastLayers))
        return;
    GameObject* object = hit.collider ? hit.collider->gameObject() : nullptr;
    if (auto* marked = object ? object->GetComponent<AimAssistTarget>() : nullptr) {
        _targetDetected = true;
        _target = marked->target;
    }
}

void AimAssist::Update() {
    if (_isCastDue) {
        _isCastDue = false;
        CastForTarget();
    }
    const Transform& cam = transform();
    const Vector3 forward = cam.forward(), up = cam.up(), right = cam.right();
    GameObject* target = _targetDetected ? _target.Get() : nullptr;

    const Vector3 dir = target ? target->transform().position() - cam.position() : forward;
    const Vector3 h = Vector3::ProjectOnPlane(dir, up);
    const Vector3 v = Vector3::ProjectOnPlane(dir, right);
    xAngle = Vector3::Angle(h, forward);
    yAngle = Vector3::Angle(v, forward);
    if (Vector3::Dot(Vector3::ProjectOnPlane(h, forward), right) <= 0) xAngle = -xAngle;
    if (Vector3::Dot(Vector3::ProjectOnPlane(v, forward), up) <= 0) yAngle = -yAngle;

    CameraLook* look = cameraLook.Get();
    if (!look) return;
    if (target) {
        const float step = Time::FixedDeltaTime();
        _targetRot = {yAngle / -5 * strength * step, xAngle * 15 * strength * step};
        look->additionalRot = _targetRot;
    } else {
        look->additionalRot = {};
    }
}

}  // namespace sb
