// How far a dying body is thrown. A body is thrown whole: every bone's rigid body gets the same
// change of velocity, so the joints carry no sudden load and the ragdoll flies as one piece instead
// of one light bone tearing at heavy limbs. The figures keep a throw within a few metres of where the
// body stood and a couple of metres off the ground.
#pragma once

#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"

namespace sb {

class Rigidbody;

struct RagdollThrow {
    // A death by damage: nearly straight up (the centre of mass rises about 1.3 m), drifting a
    // little towards the player, so the body lands a metre or two from where it stood.
    static constexpr float kDeathUp = 5.0f;          // metres per second
    static constexpr float kDeathTowardPlayer = 1.5f;
    // Run over: away along the car's way and off to the pedestrian's side of it, so the body is
    // clear of the car when it lands. A car at 10 m/s or more throws harder.
    static constexpr float kCarFastSpeed = 10.0f;
    static constexpr float kCarFastAway = 5.5f, kCarFastUp = 5.5f;
    static constexpr float kCarSlowAway = 3.0f, kCarSlowUp = 4.0f;
    // A strike (slap, bat) that killed: a modest shove away from the striker.
    static constexpr float kStrikeAway = 2.5f, kStrikeUp = 1.5f;

    // `body` and `player` are world positions.
    static Vector3 Death(Vector3 body, Vector3 player);
    // `car` is where the hitting vehicle stands, `carVelocity` its velocity (zero when unknown).
    static Vector3 Car(Vector3 body, Vector3 car, Vector3 carVelocity);
    static Vector3 Strike(Vector3 body, Vector3 striker);

    // Adds the change of velocity to every dynamic body (kinematic ones are left alone).
    static void Apply(const std::vector<Ref<Rigidbody>>& bodies, Vector3 velocityChange);
};

}  // namespace sb
