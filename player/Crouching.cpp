/*
 * Keeps a target height that Crouch sets and that FixedUpdate eases the capsule towards. The hub's
 * press flips the crouch in both modes; in hold mode LateUpdate adds the release.
 * PlayerState.crouching carries the result to the other mechanics, and Collisions supplies the
 * room above and the ground contact.
 */
#include "player/Crouching.h"

#include "platform/Physics.h"
#include "platform/Time.h"
#include "player/Collisions.h"
#include "player/InputManager.h"
#include "player/PlayerController.h"
#include "player/PlayerState.h"

namespace sb {

void Crouching::Awake() {
    _playerController = GetComponent<PlayerController>();
    _playerState = GetComponent<PlayerState>();
}

void Crouching::Start() {
    mechanicEnabled = true;
    _CC = GetComponent<CharacterController>();
    _collisions = GetComponent<Collisions>();
    PlayerController* pc = _playerController.Get();
    if (!pc) return;
    // All four start equal, so the first fixed step finds no difference and leaves the capsule
    // alone.
    _CCInitialHeight = _refHeight = _lastRefHeight = _targetHeight = pc->CCInitialHeight;
    _inputManager = pc->inputManager ? pc->inputManager.Get() : InputManager::Find();
    if (InputManager* hub = _inputManager.Get())
        _subscriptions.Add(hub, hub->onCrouchInputDown, [this] { Crouch(!_isCrouching); });
    _subscriptions.Add(pc, pc->OnDeath, [this] { mechanicEnabled = false; });
}

bool Crouching::HasRoom() const {
    const Collisions* col = _collisions.Get();
    const CharacterController* cc = _CC.Get();
    if (!col || !cc) return false;
    // The room is measured from the top of the current capsule. Standing height 2 and skin 0.08
    // ask for 1.08 m, which covers the 1 m of growth from crouch height 1.
    return col->aboveDistance >= _CCInitialHeight * 0.5f + cc->skinWidth;
}

void Crouching::Crouch(bool value) {
    PlayerState* state = _playerState.Get();
    if (!mechanicEnabled) {
        _targetHeight = _CCInitialHeight;
        _isCrouching = false;
        if (state) state->crouching = false;
        return;
    }
    // A refusal changes nothing: _isCrouching stays true, so the next press asks to stand up
    // again.
    if (state && state->crouching && !HasRoom()) return;
    _isCrouching = value;
    _targetHeight = value ? crouchHeight : _CCInitialHeight;
    if (state) state->crouching = value;
}

void Crouching::CancelHoldCrouch() {
    const InputManager* hub = _inputManager.Get();
    const PlayerState* state = _playerState.Get();
    if (crouchMode == CrouchMode::Hold && hub && !hub->crouch && state && state->crouching) Crouch(false);
}

// Under a low ceiling the stand-up is refused and so retried after every frame until there is room.
void Crouching::LateUpdate() { CancelHoldCrouch(); }

void Crouching::FixedUpdate() {
    CharacterController* cc = _CC.Get();
    if (!cc) return;
    // With speed 10 and a step of 0.02 s the share is 0.2: from 2 towards 1 the height goes 1.8,
    // then 1.64. The clamp stops a long step from overshooting.
    _refHeight += (_targetHeight - _refHeight) * Mathf::Clamp01(crouchingSpeed * Time::DeltaTime());
    const float d = _refHeight - _lastRefHeight;
    // Only the change is added, so a height set elsewhere is not overwritten.
    cc->height += d;
    _lastRefHeight = _refHeight;
    // The capsule changes about its centre; on the ground this shift keeps its bottom where it was.
    const Collisions* col = _collisions.Get();
    // A change of -0.2 lowers the centre by 0.1. In the air there is no shift, so both ends of the
    // capsule move.
    if (col && col->isGrounded && d != 0) transform().SetPosition(transform().position() + Vector3::up() * (d * 0.5f));
}

void RegisterCrouchingTypes() {
    Registry::Get()
        .Component<Crouching>("Crouching")
        .Field("mechanicEnabled", &Crouching::mechanicEnabled)
        .Field("crouchMode", &Crouching::crouchMode)
        .Field("crouchingSpeed", &Crouching::crouchingSpeed)
        .Field("crouchHeight", &Crouching::crouchHeight)
        .Operation("Crouch", &Crouching::Crouch)
        .Operation("CancelHoldCrouch", &Crouching::CancelHoldCrouch)
        .Operation("EnableMovementMechanic", &Crouching::EnableMovementMechanic)
        .Operation("SetMechanic", &Crouching::SetMechanic);
}

}  // namespace sb
