// A collider of a pedestrian's or officer's ragdoll: the only way weapons, the dance bomb and cars
// reach people. Implemented by the hit box component on each such collider.
#pragma once

namespace sb {

class IHitBox {
public:
    virtual ~IHitBox() = default;
    // One point of the owner's health (all of it with the sniper rifle).
    virtual void TakeDamage() = 0;
    // The owner dances (the dance bomb).
    virtual void DanceAnimator() = 0;
    // The owner was run over by a car.
    virtual void CarDead() = 0;
};

}  // namespace sb
