/*
 * Applies changes to the inventory list and checks its contents after loading. A grant goes
 * through AddItem, which finds the slot by asset identity and lets AddAmount do the arithmetic;
 * the load check reports entries that name no item.
 */
#include "items/InventoryObject.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace sb {

void InventorySlot::AddAmount(int value) {
    // Summed wide and held to the integer's range, so huge grants cannot wrap a reserve negative.
    const int64_t sum = static_cast<int64_t>(amount) + value;
    amount = static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void InventoryObject::AddItem(ItemObject* _item, int _amount) {
    for (const auto& slot : container) {
        if (slot->item.Get() != _item) continue;
        if (_item && _item->stackable) slot->AddAmount(_amount);
        // Reached for a non-stackable match as well: adding such an item already held at amount 1
        // leaves it at 1 and appends no second slot.
        return;
    }
    container.push_back(std::make_shared<InventorySlot>(_item, _amount));
}

void InventoryObject::OnAfterLoad(LoadContext& ctx) {
    for (size_t i = 0; i < container.size(); ++i) {
        if (container[i]->item) continue;
        ctx.field = "container[" + std::to_string(i) + "].item";
        ctx.Error("a slot needs an item (an item asset such as \"items/AK17.json\")");
    }
}

void RegisterInventoryTypes() {
    Registry& r = Registry::Get();
    r.Record<InventorySlot>("InventorySlot").Field("item", &InventorySlot::item).Field("amount", &InventorySlot::amount);
    r.Asset<InventoryObject>("InventoryObject").Field("container", &InventoryObject::container);
}

}  // namespace sb
