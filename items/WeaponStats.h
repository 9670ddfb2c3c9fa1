// A weapon's magazine and timers, on each weapon's held object. Its reserve is the inventory slot that
// holds the weapon's ammunition asset (the last such slot; the first slot when none holds it). The
// first magazine is free; reloads fill it from the reserve.
#pragma once

#include <memory>

#include "items/InventoryObject.h"
#include "items/ItemObject.h"
#include "platform/Scene.h"

namespace sb {

class ItemSettings;

class WeaponStats : public Component {
public:
    Ref<ItemSettings> itemSettings;
    int ammunitionCount = 0;      // bullets in the magazine
    float currentFireTimer = 0;   // seconds until the next shot may go; 0 or below: ready
    float currentReloadTime = 0;  // seconds of the running reload left; reloadDuration when none runs
    int _ammoSlotIndex = 0;
    std::shared_ptr<InventorySlot> ammoSlot;  // the reserve; empty only when the inventory is
    Ref<WeaponObject> weaponItem;             // empty when the item is not a weapon

    // Bullets in reserve: the reserve slot's amount, 0 without one.
    int reserve() const { return ammoSlot ? ammoSlot->amount : 0; }
    // The magazine becomes as many bullets as the reserve can give, up to `magazineCount`, and the
    // reserve gives them. What was left in the magazine is not returned.
    void RestoreMagazineCount(int magazineCount);
    void SubstractFiredAmmo(int amount) { ammunitionCount -= amount; }

    void Awake() override;
    void Start() override;
};

}  // namespace sb
