// The player's sensor: sphere casts from the capsule that find the ground under the feet, its slope,
// obstacles in front of the feet and the room above the head, and the landing after a fall. It moves
// nothing itself.
//
// h, r and s below are the capsule's current height, radius and skin width, read at every use, so the
// probes follow crouching; only the above probe's reach uses the standing height.
#pragma once

#include "platform/LayerMask.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class PlayerController;

class Collisions : public Component {
public:
    // What counts as ground, and what the front and above probes skip. Keep the player's own layer
    // out of the first and in the second: every cast starts inside the player's capsule, which is
    // never reported, but a sweep that has to find that out costs some ten times a clean one.
    LayerMask groundLayer;
    LayerMask ignoredLayers = LayerMask::Nothing();

    bool isGrounded = false;  // ground within 2s below the capsule
    float slopeAngle = 0;     // degrees between world up and the ground normal; 0 without ground
    Vector3 slopeNormal;      // zero without ground
    bool frontCollision = false;  // something blocks the feet just ahead
    RaycastHit frontHit;
    bool aboveCollision = false;
    // Free room between the top of the capsule and what is above it, metres; without anything in
    // reach, as if an obstacle stood at the end of the cast.
    float aboveDistance = 0;
    RaycastHit groundHit, downHit, aboveHit;

    FallEvent onFall;  // the height fallen, metres
    landing OnLand;    // the player landed lower than where the fall began

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Ref<PlayerController> _playerController;
    Ref<CharacterController> _CC;
    float _initialHeight = 2;
    Vector3 _castPos;
    float _lastYPos = 0;
    bool _landed = false;
    bool _fallingStarted = false;
};

void RegisterCollisionsTypes();

}  // namespace sb
