/*
 * Routes each call to the owner of the struck collider: the officer if police() finds one,
 * otherwise the pedestrian. TakeDamage lowers the owner's health itself, then asks the owner for
 * the hit animation and the death check, in that order. The pedestrian queries answer false for an
 * officer's box.
 */
#include "population/HitBox.h"

#include "items/ItemManager.h"
#include "population/EnemyControllerZelto.h"
#include "population/IPoliceBot.h"
#include "population/RagdollThrow.h"

namespace sb {

namespace {

bool IsSniperRifleHeld() {
    const ItemManager* items = ItemManager::I;
    return items && items->_currentItemIndex == EnemyControllerZelto::kSniperRifleIndex;
}

}  // namespace

// Null for a pedestrian's box and also when the controller is no IPoliceBot; callers then go on to
// the pedestrian branch.
IPoliceBot* HitBox::police() const { return isPolice ? dynamic_cast<IPoliceBot*>(policeController.Get()) : nullptr; }

void HitBox::TakeDamage() {
    if (IPoliceBot* officer = police()) {
        if (officer->IsDead()) return;
        officer->SetHealth(IsSniperRifleHeld() ? 0 : officer->Health() - 1);
        officer->TakeHitAnim();
        officer->CheckisDead(this);
        return;
    }
    EnemyControllerZelto* owner = enemyController.Get();
    if (!owner || owner->isDead) return;
    // Tested before the quest flag, so a sniper shot kills even the slap target. Any other hit
    // takes one: 4, 3, 2, 1, 0, dead at the fourth.
    if (IsSniperRifleHeld()) {
        owner->health = 0;
    } else {
        // The slap quest's target takes its slaps without a mark.
        if (owner->questSlap) return;
        owner->health -= 1;
    }
    // Comes before the death check, which may switch the animator off.
    owner->TakeHitAnim();
    owner->CheckisDead(this);
}

void HitBox::CarDead(GameObject* car) {
    if (IPoliceBot* officer = police()) {
        if (!officer->IsDead()) officer->CarDead(car);
        return;
    }
    if (EnemyControllerZelto* owner = enemyController.Get(); owner && !owner->isDead) owner->CarDead(car);
}

void HitBox::DanceAnimator() {
    if (IPoliceBot* officer = police()) {
        if (!officer->IsDancing()) officer->Dance();
        return;
    }
    if (EnemyControllerZelto* owner = enemyController.Get(); owner && !owner->isDancing) owner->Dance();
}

// The queries below rely on this test before they follow the reference, which may be empty.
bool HitBox::IsPedestrian() const { return !isPolice && enemyController; }

bool HitBox::IsPedestrianHit() const { return IsPedestrian() && enemyController->isHit; }

bool HitBox::IsPedestrianDead() const { return IsPedestrian() && enemyController->isDead; }

bool HitBox::IsPedestrianWoman() const { return IsPedestrian() && enemyController->isWoman; }

void HitBox::PushStruckBody(Vector3 striker) {
    // Only a dead pedestrian has loose bodies to push; a living one's are kinematic and follow the
    // animation.
    if (!IsPedestrianDead()) return;
    RagdollThrow::Apply(enemyController->rbs, RagdollThrow::Strike(transform().position(), striker));
}

void RegisterHitBoxTypes() {
    Registry::Get()
        .Component<HitBox>("HitBox")
        .Field("enemyController", &HitBox::enemyController)
        .Field("policeController", &HitBox::policeController)
        .Field("isPolice", &HitBox::isPolice)
        .Operation("TakeDamage", &HitBox::TakeDamage)
        .Operation("DanceAnimator", &HitBox::DanceAnimator);
}

}  // namespace sb
