// Jumping: the jump press sets a constant velocity along the jump direction that lasts until the next
// landing, while gravity grows against it, which makes a ballistic arc. A number of further jumps is
// allowed in the air between two landings.
#pragma once

#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class CharacterController;
class Collisions;
class Gravity;
class InputManager;
class PlayerController;
class PlayerState;

class Jumping : public Component {
public:
    bool mechanicEnabled = true;
    int airJumps = 0;            // 0..25 jumps allowed in the air between two landings
    float jumpVelocity = 10;     // metres per second
    bool jumpWhileCrouching = false;
    Vector3 jumpDirection{0, 1, 0};  // world up; climbing turns it away from the wall
    bool forceJump = false;          // a jump is always allowed (on a wall)

    PlayerJump OnJump;

    void Jump();
    // Landing: the jump contribution goes and the air jumps refill.
    void ResetJumping();
    void SetMechanic(bool value) { mechanicEnabled = value; }
    void SetVelocityVector(Vector3 v);
    // The velocity slot it writes; -1 before its first frame.
    int slot() const { return _slot; }

    void Awake() override;
    void Start() override;

private:
    bool HasRoom() const;

    Ref<PlayerController> _playerController;
    Ref<PlayerState> _playerState;
    Ref<Collisions> _collisions;
    Ref<Gravity> _gravity;
    Ref<CharacterController> _CC;
    Vector3 _jumpVector;
    int _airJumps = 0;
    int _slot = -1;
    Subscriptions _subscriptions;
};

void RegisterJumpingTypes();

}  // namespace sb
