/*
 * Builds up a falling velocity while the player is airborne and writes it to its own velocity
 * slot. Ground contact silences the slot but keeps the sum; a landing or a switched-off mechanic
 * clears both.
 */
#include "player/Gravity.h"

#include "platform/Registry.h"
#include "platform/Time.h"
#include "player/Collisions.h"
#include "player/PlayerController.h"

namespace sb {

void Gravity::Awake() {
    _playerController = GetComponent<PlayerController>();
    _collisions = GetComponent<Collisions>();
}

void Gravity::Start() {
    mechanicEnabled = true;
    PlayerController* pc = _playerController.Get();
    if (!pc) return;
    _slot = pc->ClaimVelocitySlot();
    if (Collisions* col = _collisions.Get()) _subscriptions.Add(col, col->OnLand, [this] { OnLandResetGravity(); });
}

void Gravity::SetVelocityVector(Vector3 v) {
    if (PlayerController* pc = _playerController.Get()) pc->SetSlot(_slot, v);
}

void Gravity::OnLandResetGravity() {
    _gravityVector = Vector3::zero();
    SetVelocityVector(Vector3::zero());
}

void Gravity::Update() {
    const Collisions* col = _collisions.Get();
    if (!mechanicEnabled) {
        SetVelocityVector(Vector3::zero());
        // Dropping the sum makes a fall after a climb start from rest.
        _gravityVector = Vector3::zero();
    } else if (!col || col->isGrounded) {
        // The falling velocity survives ground contact without a landing (a higher ledge).
        SetVelocityVector(Vector3::zero());
    } else {
        // The force is added along world up, so a negative value pulls down: -10 with 0.02 s
        // frames gives -0.2, then -0.4 metres per second.
        _gravityVector += Vector3::up() * gravityForce * Time::DeltaTime();
        SetVelocityVector(_gravityVector);
    }
}

void RegisterGravityTypes() {
    Registry::Get()
        .Component<Gravity>("Gravity")
        .Field("mechanicEnabled", &Gravity::mechanicEnabled)
        .Field("gravityForce", &Gravity::gravityForce)
        .Operation("OnLandResetGravity", &Gravity::OnLandResetGravity)
        .Operation("ResetGravity", &Gravity::ResetGravity);
}

}  // namespace sb
