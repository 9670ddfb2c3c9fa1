// Names the item definition a scene object stands for (a pickup, a shop entry). No behaviour.
#pragma once

#include "items/ItemObject.h"
#include "platform/Scene.h"

namespace sb {

class Item : public Component {
public:
    Ref<ItemObject> item;
};

}  // namespace sb
