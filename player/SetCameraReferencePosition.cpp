/*
 * Follows the capsule's current height with the eye point, in world space.
 */
#include "player/SetCameraReferencePosition.h"

#include "platform/Time.h"

namespace sb {

void SetCameraReferencePosition::Awake() {
    _CC = GetComponent<CharacterController>();
}

void SetCameraReferencePosition::Update() {
    GameObject* eye = cameraReference.Get();
    CharacterController* cc = _CC.Get();
    if (!eye || !cc) return;
    const Vector3 target = transform().position() + Vector3::up() * (cc->height * 0.5f - 0.1f);
    // The share of the gap closed this frame: about 0.42 at 60 frames per second. Clamping
    // prevents overshoot in frames longer than 0.04 s.
    const float k = Mathf::Clamp01(Time::DeltaTime() * 25);
    Transform& t = eye->transform();
    t.SetPosition(t.position() + (target - t.position()) * k);
}

}  // namespace sb
