// Slope sliding: on ground steeper than the capsule's slope limit the player is dragged down the
// slope, the drag easing in over about half a second and stopping at once on gentler ground.
#pragma once

#include "platform/Scene.h"

namespace sb {

class CharacterController;
class Collisions;
class PlayerController;
class PlayerState;

class SlopeSliding : public Component {
public:
    bool mechanicEnabled = true;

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
    Ref<CharacterController> _CC;
    Vector3 _SlopeMoveVector;
    int _slot = -1;
};

void RegisterSlopeSlidingTypes();

}  // namespace sb
