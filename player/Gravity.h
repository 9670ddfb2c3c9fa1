// Gravity: a falling velocity that grows while the player is off the ground, with no terminal speed,
// and is dropped by a landing, an air jump or switching the mechanic off.
#pragma once

#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class Collisions;
class PlayerController;

class Gravity : public Component {
public:
    bool mechanicEnabled = true;
    float gravityForce = -20;  // metres per second squared along world up; negative pulls down

    // Landing: the falling velocity and the slot go to zero.
    void OnLandResetGravity();
    // An air jump: the falling velocity goes to zero; the slot is left for the next frame.
    void ResetGravity() { _gravityVector = Vector3::zero(); }
    void SetVelocityVector(Vector3 v);
    // The velocity slot it writes; -1 before its first frame.
    int slot() const { return _slot; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Ref<PlayerController> _playerController;
    Ref<Collisions> _collisions;
    Vector3 _gravityVector;
    int _slot = -1;
    Subscriptions _subscriptions;
};

void RegisterGravityTypes();

}  // namespace sb
