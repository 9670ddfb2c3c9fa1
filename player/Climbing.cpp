/*
 * Turns the move input into a velocity along the wall ahead and writes it to the slot claimed from
 * the player controller. Update acts on the _climbing flag left by its previous call, both to move
 * and to switch the other mechanics, and only then sets the flag anew from the front probe in
 * Collisions. So the first frame at a wall just detects it and the next one climbs.
 */
#include "player/Climbing.h"

#include "platform/Physics.h"
#include "platform/Registry.h"
#include "player/Collisions.h"
#include "player/DefaultMovement.h"
#include "player/Gravity.h"
#include "player/InputManager.h"
#include "player/Jumping.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"
#include "player/SlopeSliding.h"
#include "player/Sliding.h"

namespace sb {

void Climbing::Awake() {
    _playerController = GetComponent<PlayerController>();
    _playerState = GetComponent<PlayerState>();
    _collisions = GetComponent<Collisions>();
    _defaultMovement = GetComponent<DefaultMovement>();
    _slopeSliding = GetComponent<SlopeSliding>();
    _gravity = GetComponent<Gravity>();
    _sliding = GetComponent<Sliding>();
    _jumping = GetComponent<Jumping>();
}

void Climbing::Start() {
    mechanicEnabled = true;
    canClimb = true;
    if (Collisions* col = _collisions.Get()) _subscriptions.Add(col, col->OnLand, [this] { ResetClimbingVelocity(); });
    if (PlayerController* pc = _playerController.Get()) _slot = pc->ClaimVelocitySlot();
}

void Climbing::SetVelocityVector(Vector3 v) {
    if (PlayerController* pc = _playerController.Get()) pc->SetSlot(_slot, v);
}

void Climbing::Update() {
    if (!mechanicEnabled) {
        SetVelocityVector(Vector3::zero());
        _climbing = false;
        return;
    }
    PlayerController* pc = _playerController.Get();
    const Collisions* col = _collisions.Get();
    PlayerState* state = _playerState.Get();
    if (!pc || !col || !state) return;
    const InputManager* hub = pc->inputManager.Get();
    const Vector2 input = hub ? hub->moveInput : Vector2{};
    const Vector3 right = transform().right();
    const Vector3 forward = transform().forward();
    Jumping* jumping = _jumping.Get();

    // 1. Movement along the wall, decided by the previous frame: up the wall for forward input.
    if (_climbing) {
        _input = {input.x, input.y, 0};
        // The cross product lies in the wall's plane and points up it: right (1, 0, 0) with normal
        // (0, 0, -1) gives (0, 1, 0). The clamp keeps a diagonal from being faster: input (1, 1)
        // has length 1.41 and is cut to 1, so the default speed stays 3.
        const Vector3 w = Vector3::Cross(right, col->frontHit.normal);
        const Vector3 m = Vector3::ClampMagnitude(right * _input.x + w * _input.y, 1);
        _climbingMovement = m * climbingSpeed;
        if (jumping) jumping->jumpDirection = Vector3::up() - forward;  // up and away, not normalised
    }

    // 2.
    SetVelocityVector(_climbing ? _climbingMovement : Vector3::zero());

    // 3. Suspend the other mechanics once per climb, and give them back once after it.
    auto setOthers = [this](bool enabled) {
        if (DefaultMovement* m = _defaultMovement.Get()) m->mechanicEnabled = enabled;
        if (SlopeSliding* m = _slopeSliding.Get()) m->mechanicEnabled = enabled;
        if (Gravity* m = _gravity.Get()) m->mechanicEnabled = enabled;
        if (Sliding* m = _sliding.Get()) m->mechanicEnabled = enabled;
    };
    if (_climbing && !_managedMechanics) {
        setOthers(false);
        if (jumping) {
            jumping->ResetJumping();  // a running jump stops on the wall
            jumping->forceJump = true;
        }
        state->climbing = true;
        _managedMechanics = true;
        _resetMechanics = false;
    } else if (!_climbing && !_resetMechanics) {
        // _resetMechanics starts false, so this also runs once in the first enabled frame without
        // a climb.
        setOthers(true);
        state->climbing = false;
        if (jumping) {
            jumping->jumpDirection = Vector3::up();
            jumping->forceJump = false;
        }
        _resetMechanics = true;
        _managedMechanics = false;
    }

    // 4. Climb while pushing into a climbable surface; without input keep the last direction.
    const Collider* wall = col->frontHit.collider.Get();
    // Leaving here ends the climb, but the suspended mechanics come back only in step 3 of the
    // next enabled frame.
    if (!col->frontCollision || !wall || !climbingLayerMask.Contains(wall->gameObject()->layer) || !canClimb) {
        _climbing = false;
        return;
    }
    _input = {input.x, input.y, 0};
    Vector3 d = right * _input.x + forward * _input.y;
    // With the input released _input is zero, so the player hangs still, while the old direction
    // still points into the wall and keeps the climb going.
    if (d.SqrMagnitude() < 1e-10f) d = _lastMoveDir;
    _lastMoveDir = d;
    // The normal points away from the wall, so only a direction into it exceeds 90 degrees:
    // straight in gives 180, sliding along it exactly 90, pulling back 0. The last two end the
    // climb.
    _climbing = Vector3::Angle(d, col->frontHit.normal) > 90 && !state->crouching;
}

void RegisterClimbingTypes() {
    Registry::Get()
        .Component<Climbing>("Climbing")
        .Field("mechanicEnabled", &Climbing::mechanicEnabled)
        .Field("canClimb", &Climbing::canClimb)
        .Field("climbingSpeed", &Climbing::climbingSpeed)
        .Field("climbingLayerMask", &Climbing::climbingLayerMask)
        .Operation("ResetClimbingVelocity", &Climbing::ResetClimbingVelocity)
        .Operation("EnableMovementMechanic", &Climbing::EnableMovementMechanic);
}

}  // namespace sb
