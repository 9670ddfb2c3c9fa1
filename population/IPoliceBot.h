// What a police officer (PoliceBotController) offers the hit boxes on its ragdoll. The officer keeps
// its own health; the hit box lowers it, then hands the reaction and the death check to the officer.
#pragma once

namespace sb {

class GameObject;
class HitBox;

class IPoliceBot {
public:
    virtual ~IPoliceBot() = default;
    virtual bool IsDead() const = 0;
    virtual bool IsDancing() const = 0;
    virtual int Health() const = 0;
    virtual void SetHealth(int health) = 0;
    virtual void TakeHitAnim() = 0;
    // After a hit box has lowered the health; `hitBox` is the one struck.
    virtual void CheckisDead(HitBox* hitBox) = 0;
    // Run over; `car` stands for the hitting vehicle (the player's object).
    virtual void CarDead(GameObject* car) = 0;
    virtual void Dance() = 0;
};

}  // namespace sb
