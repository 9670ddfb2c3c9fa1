// Crouching: eases the capsule between the standing and the crouch height about its centre, keeping
// the feet on the ground, and refuses to stand up under a low ceiling. A toggle or hold-to-crouch.
#pragma once

#include <cstdint>

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class CharacterController;
class Collisions;
class InputManager;
class PlayerController;
class PlayerState;

enum class CrouchMode : int32_t { Hold = 0, Toggle = 1 };

class Crouching : public Component {
public:
    bool mechanicEnabled = false;  // true from the first frame
    CrouchMode crouchMode = CrouchMode::Toggle;
    float crouchingSpeed = 10;  // 1..100: the share of the remaining height covered per second
    float crouchHeight = 1;     // metres

    // Crouch (true) or stand up (false). Refused while crouched under a low ceiling; a switched-off
    // mechanic always stands up, ceiling or not.
    void Crouch(bool value);
    // Hold mode: stands up once the crouch input is no longer held.
    void CancelHoldCrouch();
    void EnableMovementMechanic(bool value) { mechanicEnabled = value; }
    void SetMechanic(bool value) { mechanicEnabled = value; }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    bool HasRoom() const;

    Ref<PlayerController> _playerController;
    Ref<PlayerState> _playerState;
    Ref<CharacterController> _CC;
    Ref<Collisions> _collisions;
    Ref<InputManager> _inputManager;
    float _targetHeight = 2, _refHeight = 2, _lastRefHeight = 2, _CCInitialHeight = 2;
    bool _isCrouching = false;
    Subscriptions _subscriptions;
};

void RegisterCrouchingTypes();

}  // namespace sb

SB_ENUM_NAMES(sb::CrouchMode, "Hold", "Toggle")
