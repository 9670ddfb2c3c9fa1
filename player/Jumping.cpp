/*
 * Turns the hub's jump press into an upward velocity written to a slot claimed from the
 * PlayerController. Awake collects the sibling components, and Start claims the slot and
 * subscribes to the press, the death and the landing. Jump then chooses between a grounded or
 * forced jump and an air jump, and the landing clears the velocity and refills the air jumps.
 */
#include "player/Jumping.h"

#include "platform/Physics.h"
#include "platform/Registry.h"
#include "player/Collisions.h"
#include "player/Gravity.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sb {

void Jumping::Awake() {
    _playerController = GetComponent<PlayerController>();
    _playerState = GetComponent<PlayerState>();
    _collisions = GetComponent<Collisions>();
    _gravity = GetComponent<Gravity>();
    _CC = GetComponent<CharacterController>();
}

void Jumping::Start() {
    mechanicEnabled = true;
    jumpDirection = Vector3::up();
    PlayerController* pc = _playerController.Get();
    if (!pc) return;
    InputManager* hub = pc->inputManager ? pc->inputManager.Get() : InputManager::Find();
    if (hub) _subscriptions.Add(hub, hub->onJumpInputDown, [this] { Jump(); });
    _slot = pc->ClaimVelocitySlot();
    // The private count is spent in the air, while the public airJumps stays as the amount to
    // refill.
    _airJumps = airJumps;
    _subscriptions.Add(pc, pc->OnDeath, [this] { mechanicEnabled = false; });
    if (Collisions* col = _collisions.Get()) _subscriptions.Add(col, col->OnLand, [this] { ResetJumping(); });
}

void Jumping::SetVelocityVector(Vector3 v) {
    if (PlayerController* pc = _playerController.Get()) pc->SetSlot(_slot, v);
}

bool Jumping::HasRoom() const {
    const Collisions* col = _collisions.Get();
    const PlayerController* pc = _playerController.Get();
    const CharacterController* cc = _CC.Get();
    if (!col || !pc || !cc) return false;
    // With an initial height of 2 and a skin width of 0.08, aboveDistance must be at least 1.08.
    return col->aboveDistance >= pc->CCInitialHeight * 0.5f + cc->skinWidth;
}

void Jumping::Jump() {
    // Switched off, a press only writes the last jump vector again: no new jump and no OnJump.
    if (!mechanicEnabled) {
        SetVelocityVector(_jumpVector);
        return;
    }
    const PlayerState* state = _playerState.Get();
    // This comes before the forceJump test, so crouching blocks a forced jump too.
    if (state && state->crouching && !jumpWhileCrouching) return;
    const Collisions* col = _collisions.Get();
    const bool room = HasRoom();
    // forceJump skips both the ground and the headroom test. This branch leaves the air jumps
    // unspent.
    if ((col && col->isGrounded && room) || forceJump) {
        _jumpVector = jumpDirection * jumpVelocity;
        SetVelocityVector(_jumpVector);
        OnJump.Invoke();
        return;
    }
    // With airJumps at 1, the first press in the air takes the count to 0 and the next does
    // nothing until a landing.
    if (room && _airJumps >= 1) {
        // An air jump starts the same arc again from here: the fall so far is dropped.
        if (Gravity* g = _gravity.Get()) g->ResetGravity();
        // Assigned, not added, so jumps do not stack: at a jumpVelocity of 10 the second also
        // starts at 10.
        _jumpVector = jumpDirection * jumpVelocity;
        SetVelocityVector(_jumpVector);
        _airJumps -= 1;
        OnJump.Invoke();
    }
}

void Jumping::ResetJumping() {
    _jumpVector = Vector3::zero();
    _airJumps = airJumps;
    SetVelocityVector(Vector3::zero());
}

void RegisterJumpingTypes() {
    Registry::Get()
        .Component<Jumping>("Jumping")
        .Field("mechanicEnabled", &Jumping::mechanicEnabled)
        .Field("airJumps", &Jumping::airJumps)
        .Field("jumpVelocity", &Jumping::jumpVelocity)
        .Field("jumpWhileCrouching", &Jumping::jumpWhileCrouching)
        .Field("jumpDirection", &Jumping::jumpDirection)
        .Field("forceJump", &Jumping::forceJump)
        .Operation("Jump", &Jumping::Jump)
        .Operation("ResetJumping", &Jumping::ResetJumping)
        .Operation("SetMechanic", &Jumping::SetMechanic);
}

}  // namespace sb
