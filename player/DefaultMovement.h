// Walking and running: turns the move input into a ground velocity that follows the slope under the
// feet, picks the walking, running, crouched or airborne speed, and keeps a steerable direction in
// the air.
#pragma once

#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class Collisions;
class CharacterController;
class PlayerController;
class PlayerState;

class DefaultMovement : public Component {
public:
    bool mechanicEnabled = false;  // true from the first frame

    // Metres per second.
    float runSpeed = 6;
    float walkSpeed = 3;
    float strafeSpeed = 3;        // in the air
    float crouchSpeed = 1.5f;
    float crouchStrafeSpeed = 1.5f;  // in the air while crouched
    float strafeControl = 0.5f;   // 0..1: how strongly the input steers in the air

    float speed = 0;              // chosen each frame, used by the next frame's move
    bool forceWalkSpeed = false;  // aiming down sights holds the player to walking
    bool canRun = true;           // written by aiming; the speed choice does not read it
    Vector3 moveDir;              // this frame's input direction in world space

    void SetMechanic(bool value) { mechanicEnabled = value; }
    void ResetLastMoveVector() { _lastMoveDir = Vector3::zero(); }
    void SetVelocityVector(Vector3 v);
    // The velocity slot it writes; -1 before its first frame.
    int slot() const { return _slot; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Ref<PlayerController> _playerController;
    Ref<PlayerState> _playerState;
    Ref<Collisions> _collisions;
    Ref<CharacterController> _CC;
    Vector3 _moveVector, _strafeMoveVector;
    Vector3 _lastMoveDir;  // the airborne direction: unit length or zero
    int _slot = -1;
    Subscriptions _subscriptions;
};

void RegisterDefaultMovementTypes();

}  // namespace sb
