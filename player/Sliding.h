// Sliding: crouch pressed while moving fast on the ground starts a slide along the input direction;
// its speed falls linearly to zero over the slide's duration, and walking is suspended meanwhile.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class Collisions;
class Crouching;
class DefaultMovement;
class InputManager;
class PlayerController;
class PlayerState;

class Sliding : public Component {
public:
    bool mechanicEnabled = true;
    float slidingVelocity = 10;       // metres per second at the start
    float slideDuration = 1;          // seconds
    float slidingSpeedThreshold = 4;  // horizontal measured speed needed to start, m/s
    float timeBetweenSlides = 1;      // cooldown from one attempt to the next, seconds
    bool endOfSlideCancelsCrouch = false;

    SceneEvent OnSlide;  // a slide started

    void CheckForSlide();
    void CancelSlide();
    void EnableMovementMechanic(bool value) { mechanicEnabled = value; }
    void SetVelocityVector(Vector3 v);
    // The velocity slot it writes; -1 before its first frame.
    int slot() const { return _slot; }

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Ref<PlayerController> _playerController;
    Ref<InputManager> _inputManager;
    Ref<PlayerState> _playerState;
    Ref<Collisions> _collisions;
    Ref<DefaultMovement> _defaultMovement;
    Ref<Crouching> _crouching;
    bool _slide = false;
    bool _reset = false;
    float _slideDuration = 0;  // time left
    float _slideTimer = 0;     // since the last attempt, capped at timeBetweenSlides
    Vector3 _slideDirection;
    int _slot = -1;
    Subscriptions _subscriptions;
};

void RegisterSlidingTypes();

}  // namespace sb
