// A melee weapon, on its held object beside ItemSettings and WeaponStats (the bat, the bare hands).
// Each fire press starts a strike unless one is running: the model plays its "Fire" state, the
// weapon's fireSFX plays, and every damageable object in a 1 m sphere 1 m ahead of the weapon takes
// weaponDamage, once, at the strike's first frame. The strike lasts timeBetweenShots, counted on
// WeaponStats' currentFireTimer; presses during it are ignored. What the strike does to people comes
// from the clip's events on the same object (the bat's Baseball, the hand's slap).
//
// Model vocabulary: int "State", 0 idle, 1 walking, 2 strike. While a melee weapon is held the item
// rig plays no movement bob (the model walks by itself).
#pragma once

#include <vector>

#include "items/ItemObject.h"
#include "platform/Animation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "player/PlayerEvents.h"

namespace sb {

class ItemManager;
class WeaponStats;

class Melee : public Component {
public:
    static constexpr float kReach = 1;        // metres from the weapon to the sphere's centre
    static constexpr float kStrikeRadius = 1;  // metres

    Ref<ItemManager> _itemManager;
    Ref<WeaponStats> _weaponStats;  // its currentFireTimer times the strike
    Ref<Animator> animator;         // the first on the object or below it
    bool fireMelee = false;         // a strike is running
    Ref<WeaponObject> _weaponItem;

    // Subscribed to the fire press: starts a strike unless one runs or the weapon is not held.
    void Fire();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void UpdateHud();
    void StartStrike();
    void TestForTargets();

    std::vector<Collider*> _overlaps;  // reused by every strike
    Subscriptions _subscriptions;
};

}  // namespace sb
