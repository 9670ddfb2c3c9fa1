#include "items/WeaponStats.h"

#include <algorithm>

#include "items/ItemSettings.h"

namespace sb {

void WeaponStats::Awake() {
    itemSettings = GetComponent<ItemSettings>();
    const ItemSettings* settings = itemSettings.Get();
    weaponItem = settings ? dynamic_cast<WeaponObject*>(settings->item.Get()) : nullptr;
    const InventoryObject* inventory = settings ? settings->playerInventory.Get() : nullptr;
    const WeaponObject* weapon = weaponItem.Get();
    if (inventory && weapon) {
        // Every match moves the index, so the last slot holding the ammunition wins.
        for (size_t i = 0; i < inventory->container.size(); ++i)
            if (inventory->container[i]->item.Get() == weapon->ammunitionType.Get()) _ammoSlotIndex = static_cast<int>(i);
    }
    const bool hasSlot = inventory && _ammoSlotIndex >= 0 && static_cast<size_t>(_ammoSlotIndex) < inventory->container.size();
    ammoSlot = hasSlot ? inventory->container[static_cast<size_t>(_ammoSlotIndex)] : nullptr;
    currentReloadTime = weapon ? weapon->reloadDuration : 0;
}

void WeaponStats::Start() {
    if (const WeaponObject* weapon = weaponItem.Get()) ammunitionCount = weapon->maxMagazineSize;
}

void WeaponStats::RestoreMagazineCount(int magazineCount) {
    // Never fewer than none: a reserve driven below zero gives nothing rather than taking bullets.
    const int n = std::max(0, std::min(reserve(), magazineCount));
    ammunitionCount = n;
    if (ammoSlot) ammoSlot->AddAmount(-n);
}

}  // namespace sb
