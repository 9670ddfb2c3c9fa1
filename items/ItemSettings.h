// Which item a held object stands for, and the player's inventory: what its weapon components read.
#pragma once

#include "items/InventoryObject.h"
#include "items/ItemObject.h"
#include "platform/Scene.h"

namespace sb {

class ItemSettings : public Component {
public:
    Ref<ItemObject> item;
    Ref<InventoryObject> playerInventory;
};

}  // namespace sb
