// A collider of a pedestrian's or officer's ragdoll: the only way weapons, the dance bomb and cars
// reach people. Implemented by the hit box component on each such collider.
#pragma once

#include "platform/Math.h"

namespace sb {

class GameObject;

class IHitBox {
public:
    virtual ~IHitBox() = default;
    // One point of the owner's health (all of it with the sniper rifle).
    virtual void TakeDamage() = 0;
    // The owner dances (the dance bomb).
    virtual void DanceAnimator() = 0;
    // The owner was run over; `car` stands for the hitting vehicle (its world position is used).
    virtual void CarDead(GameObject* car) = 0;

    // For strikes that react to a city pedestrian before they hurt it (the slap, the bat). What is
    // not a pedestrian's hit box (an officer's) answers false.
    virtual bool IsPedestrian() const { return false; }
    virtual bool IsPedestrianHit() const { return false; }  // hit already, so fleeing
    virtual bool IsPedestrianDead() const { return false; }
    virtual bool IsPedestrianWoman() const { return false; }
    // A strike that has just killed the pedestrian throws the body a little way from `striker` (the
    // player's position), on top of the death's own throw. Nothing for a living body or an officer.
    virtual void PushStruckBody(Vector3 /*striker*/) {}
};

}  // namespace sb
