// Climbing: pushing into a surface on a climbable layer turns movement into climbing along it.
// Gravity, walking, slope sliding and sliding are suspended meanwhile, and the jump pushes the player
// up and away from the wall.
#pragma once

#include "platform/LayerMask.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class Collisions;
class DefaultMovement;
class Gravity;
class InputManager;
class Jumping;
class PlayerController;
class PlayerState;
class SlopeSliding;
class Sliding;

class Climbing : public Component {
public:
    bool mechanicEnabled = true;
    bool canClimb = true;  // no climb starts while false
    float climbingSpeed = 3;  // metres per second
    LayerMask climbingLayerMask = LayerMask::Nothing();

    void ResetClimbingVelocity() { SetVelocityVector(Vector3::zero()); }
    void EnableMovementMechanic(bool value) { mechanicEnabled = value; }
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
    Ref<DefaultMovement> _defaultMovement;
    Ref<SlopeSliding> _slopeSliding;
    Ref<Gravity> _gravity;
    Ref<Sliding> _sliding;
    Ref<Jumping> _jumping;
    bool _climbing = false;
    bool _resetMechanics = false;    // the mechanics were given back since the last climb
    bool _managedMechanics = false;  // the mechanics were suspended for this climb
    Vector3 _climbingMovement;
    Vector3 _input;
    Vector3 _lastMoveDir;
    int _slot = -1;
    Subscriptions _subscriptions;
};

void RegisterClimbingTypes();

}  // namespace sb
