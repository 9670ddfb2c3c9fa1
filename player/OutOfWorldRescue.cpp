#include "player/OutOfWorldRescue.h"

#include <cmath>

#include "platform/Physics.h"

namespace sb {

namespace {
// Ground steeper than this (45 degrees, the capsule's usual slope limit) is slid down, not stood on.
constexpr float kFlatEnough = 0.7071f;
}  // namespace

void OutOfWorldRescue::Start() { safePosition = transform().position(); }

// After the frame's moves, so the height checked is where the body ended the frame.
void OutOfWorldRescue::LateUpdate() {
    const Vector3 p = transform().position();
    if (p.y < killHeight) {
        Rescue();
        return;
    }
    RaycastHit hit;
    if (Physics::Raycast(p, Vector3::down(), hit, groundReach, groundLayer.value) && hit.normal.y >= kFlatEnough)
        safePosition = p;
}

void OutOfWorldRescue::Rescue() {
    PutBack(*gameObject(), safePosition);
    ++rescueCount;
    OnRescued.Invoke();
}

void OutOfWorldRescue::PutBack(GameObject& body, Vector3 position) {
    Transform& t = body.transform();
    Vector3 heading = t.forward();
    heading.y = 0;
    const Quaternion upright =
        heading.SqrMagnitude() > 1e-8f ? Quaternion::LookRotation(heading.Normalized()) : Quaternion::identity();
    t.SetPositionAndRotation(position, upright);
    if (Rigidbody* rb = body.GetComponent<Rigidbody>()) {
        rb->SetVelocity(Vector3::zero());
        rb->SetAngularVelocity(Vector3::zero());
    }
    // Queries later in this frame (the body's own probes) see it where it now is.
    Physics::SyncTransforms();
}

void RegisterOutOfWorldRescueTypes() {
    Registry::Get()
        .Component<OutOfWorldRescue>("OutOfWorldRescue")
        .Field("killHeight", &OutOfWorldRescue::killHeight)
        .Field("groundLayer", &OutOfWorldRescue::groundLayer)
        .Field("groundReach", &OutOfWorldRescue::groundReach)
        .Field("OnRescued", &OutOfWorldRescue::OnRescued)
        .Field("safePosition", &OutOfWorldRescue::safePosition)
        .Field("rescueCount", &OutOfWorldRescue::rescueCount)
        .Operation("Rescue", &OutOfWorldRescue::Rescue);
}

}  // namespace sb
