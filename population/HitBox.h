// On every collider of a pedestrian's or officer's ragdoll, added by its owner at the owner's first
// frame: the bridge through which weapons, the dance bomb and cars reach people. It forwards each
// call to the pedestrian or the officer it belongs to and has no behaviour of its own.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "player/IHitBox.h"

namespace sb {

class EnemyControllerZelto;
class IPoliceBot;

class HitBox : public Component, public IHitBox {
public:
    Ref<EnemyControllerZelto> enemyController;  // the owning pedestrian, or empty
    Ref<Component> policeController;            // the owning officer (an IPoliceBot), or empty
    bool isPolice = false;                      // which of the two owns it

    IPoliceBot* police() const;

    void TakeDamage() override;
    void DanceAnimator() override;
    void CarDead(GameObject* car) override;

    bool IsPedestrian() const override;
    bool IsPedestrianHit() const override;
    bool IsPedestrianDead() const override;
    bool IsPedestrianWoman() const override;
    void PushStruckBody(Vector3 striker) override;
};

void RegisterHitBoxTypes();

}  // namespace sb
