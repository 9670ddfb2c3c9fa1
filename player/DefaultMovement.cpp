#include "player/DefaultMovement.h"

#include <cmath>
#include <limits>

#include "platform/Physics.h"
#include "platform/Registry.h"
#include "player/Collisions.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sb {

void DefaultMovement::Awake() {
    _playerController = GetComponent<PlayerController>();
    _playerState = GetComponent<PlayerState>();
    _collisions = GetComponent<Collisions>();
    _CC = GetComponent<CharacterController>();
}

void DefaultMovement::Start() {
    mechanicEnabled = true;
    canRun = true;
    PlayerController* pc = _playerController.Get();
    if (!pc) return;
    _slot = pc->ClaimVelocitySlot();
    if (Collisions* col = _collisions.Get()) _subscriptions.Add(col, col->OnLand, [this] { ResetLastMoveVector(); });
    _subscriptions.Add(pc, pc->OnDeath, [this] { mechanicEnabled = false; });
}

void DefaultMovement::SetVelocityVector(Vector3 v) {
    if (PlayerController* pc = _playerController.Get()) pc->SetSlot(_slot, v);
}

void DefaultMovement::Update() {
    PlayerController* pc = _playerController.Get();
    Collisions* col = _collisions.Get();
    if (!pc || !col) return;

    // 1. The move vector, at the speed chosen in the previous frame.
    if (!mechanicEnabled) {
        _moveVector = _strafeMoveVector = Vector3::zero();
        SetVelocityVector(Vector3::zero());
        return;
    }
    const InputManager* hub = pc->inputManager.Get();
    const Vector2 input = hub ? hub->moveInput : Vector2{};
    moveDir = transform().right() * input.x + transform().forward() * input.y;

    Vector3 v = moveDir;
    const CharacterController* cc = _CC.Get();
    const float slopeLimit = cc ? cc->slopeLimit : 90;
    // Too steep: walk level (the slope drags the player down). Otherwise follow the ground plane;
    // without ground the normal is zero and v stays as it is.
    const Vector3 n = col->slopeAngle > slopeLimit ? Vector3::up() : col->slopeNormal;
    const float nn = n.SqrMagnitude();
    if (nn >= std::numeric_limits<float>::min()) v = v - n * (Vector3::Dot(v, n) / nn);
    _moveVector = v.Normalized() * speed;
    const bool grounded = col->isGrounded;
    if (!grounded) _moveVector = _strafeMoveVector;
    SetVelocityVector(_moveVector);

    // 2. The speed for the next frame.
    const PlayerState* state = _playerState.Get();
    const bool crouched = state && state->crouching;
    if (input.SqrMagnitude() < 1e-10f) {
        speed = walkSpeed;
    } else if (grounded) {
        // Forward at least as strong as sideways runs (a diagonal runs); sideways or back walks.
        if (crouched) speed = crouchSpeed;
        else speed = (forceWalkSpeed || std::fabs(input.x) > input.y) ? walkSpeed : runSpeed;
    } else {
        speed = crouched ? crouchStrafeSpeed : strafeSpeed;
    }

    // 3. The airborne direction: the take-off direction, bent by a tenth of the input per frame.
    if (grounded) _lastMoveDir = moveDir;
    const Vector3 d = (_lastMoveDir + moveDir * strafeControl / 10).Normalized();
    _lastMoveDir = d;
    _strafeMoveVector = d * speed;
}

void RegisterDefaultMovementTypes() {
    Registry::Get()
        .Component<DefaultMovement>("DefaultMovement")
        .Field("mechanicEnabled", &DefaultMovement::mechanicEnabled)
        .Field("runSpeed", &DefaultMovement::runSpeed)
        .Field("walkSpeed", &DefaultMovement::walkSpeed)
        .Field("strafeSpeed", &DefaultMovement::strafeSpeed)
        .Field("crouchSpeed", &DefaultMovement::crouchSpeed)
        .Field("crouchStrafeSpeed", &DefaultMovement::crouchStrafeSpeed)
        .Field("strafeControl", &DefaultMovement::strafeControl)
        .Field("speed", &DefaultMovement::speed)
        .Field("forceWalkSpeed", &DefaultMovement::forceWalkSpeed)
        .Field("canRun", &DefaultMovement::canRun)
        .Field("moveDir", &DefaultMovement::moveDir)
        .Operation("SetMechanic", &DefaultMovement::SetMechanic)
        .Operation("ResetLastMoveVector", &DefaultMovement::ResetLastMoveVector);
}

}  // namespace sb
