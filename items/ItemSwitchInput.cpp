#include "items/ItemSwitchInput.h"

#include <cmath>

#include "items/ItemManager.h"
#include "platform/Time.h"

namespace sb {

void ItemSwitchInput::Awake() {
    if (!itemManager) itemManager = GetComponent<ItemManager>();
    if (!itemManager) itemManager = ItemManager::I;
}

bool ItemSwitchInput::IsOwned(int index) const {
    const ItemManager* m = itemManager.Get();
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return false;
    if (index == 0) return true;
    const InventoryObject* inventory = m->playerInventory.Get();
    if (!inventory) return false;
    for (const auto& slot : inventory->container) {
        const ItemObject* item = slot->item.Get();
        if (item && item->isFirstPersonItem && item->FPItemIndex == index && slot->amount > 0) return true;
    }
    return false;
}

void ItemSwitchInput::Update() {
    ItemManager* m = itemManager.Get();
    // A paused game's keys and wheel work its menus, not the hands.
    if (!m || Time::TimeScale() <= 0) return;
    for (const ItemKey& k : itemKeys)
        if (Input::GetKeyDown(k.key) && IsOwned(k.itemIndex)) m->SwitchToItem(k.itemIndex);
    // A notch is 0.1 of the axis; a fast turn steps once per notch.
    const float wheel = Input::GetAxisRaw("Mouse ScrollWheel");
    const int notches = static_cast<int>(std::lround(std::fabs(wheel) * 10));
    for (int i = 0; i < notches && i < static_cast<int>(m->items.size()); ++i) Step(wheel < 0 ? 1 : -1);
}

void ItemSwitchInput::Step(int direction) {
    ItemManager* m = itemManager.Get();
    if (!m || m->items.empty()) return;
    const int count = static_cast<int>(m->items.size());
    // From where a running switch is going; before any choice, from the item the scene shows.
    int from = m->switching ? m->_switchIndex : m->_currentItemIndex;
    if (from < 0 || from >= count) {
        from = 0;
        for (int i = 0; i < count; ++i)
            if (const GameObject* g = m->items[static_cast<size_t>(i)].Get(); g && g->activeSelf()) {
                from = i;
                break;
            }
    }
    for (int k = 1; k < count; ++k) {
        const int index = ((from + direction * k) % count + count) % count;
        if (!IsOwned(index)) continue;
        m->SwitchToItem(index);
        return;
    }
}

}  // namespace sb
