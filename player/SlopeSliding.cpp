/*
 * Turns the probed ground slope into a downhill drag. Update compares the angle with the capsule's
 * limit, eases or clears the drag vector, and passes it to the controller through the slot claimed
 * in Start. The same comparison sets the slopeSliding flag, which makes PlayerState drop its idle,
 * walking, running and airborne flags.
 */
#include "player/SlopeSliding.h"

#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "player/Collisions.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sb {

void SlopeSliding::Awake() {
    _playerController = GetComponent<PlayerController>();
    _playerState = GetComponent<PlayerState>();
    _collisions = GetComponent<Collisions>();
    _CC = GetComponent<CharacterController>();
}

void SlopeSliding::Start() {
    mechanicEnabled = true;
    if (PlayerController* pc = _playerController.Get()) _slot = pc->ClaimVelocitySlot();
}

void SlopeSliding::SetVelocityVector(Vector3 v) {
    if (PlayerController* pc = _playerController.Get()) pc->SetSlot(_slot, v);
}

void SlopeSliding::Update() {
    if (!mechanicEnabled) {
        SetVelocityVector(Vector3::zero());  // the flag and the smoothed drag keep their values
        return;
    }
    const Collisions* col = _collisions.Get();
    const CharacterController* cc = _CC.Get();
    PlayerState* state = _playerState.Get();
    if (!col || !cc) return;
    const bool tooSteep = col->slopeAngle > cc->slopeLimit;
    if (tooSteep) {
        // n x (n x up) lies in the slope, points downhill and has length sin(angle).
        const Vector3 n = col->slopeNormal;
        // The pull grows with steepness: 20 * sin(30°) is 10 m/s, and 20 * sin(60°) about 17.3.
        const Vector3 target = Vector3::Cross(n, Vector3::Cross(n, Vector3::up())) * 20;
        // Closes a thirtieth of the gap per frame at 60 frames per second; the clamp stops a frame
        // longer than half a second from overshooting.
        _SlopeMoveVector += (target - _SlopeMoveVector) * Mathf::Clamp01(2 * Time::DeltaTime());
    } else {
        _SlopeMoveVector = Vector3::zero();
    }
    // Written on gentle ground too, since this is what clears the flag after a slope.
    if (state) state->slopeSliding = tooSteep;
    SetVelocityVector(_SlopeMoveVector);
}

void RegisterSlopeSlidingTypes() {
    Registry::Get()
        .Component<SlopeSliding>("SlopeSliding")
        .Field("mechanicEnabled", &SlopeSliding::mechanicEnabled)
        .Operation("EnableMovementMechanic", &SlopeSliding::EnableMovementMechanic);
}

}  // namespace sb
