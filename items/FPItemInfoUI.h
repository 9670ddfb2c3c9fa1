// The weapon information panel on the HUD (the object tagged "WeaponInfoUI"): the held weapon's name
// and icon, the bullets in its magazine and in reserve, and the ammunition's icon. The held weapon
// fills it every frame.
#pragma once

#include "platform/Scene.h"
#include "platform/UI.h"

namespace sb {

class FPItemInfoUI : public Component {
public:
    Ref<Text> ammunitionCount;  // bullets in the magazine
    Ref<Text> totalAmmunition;  // bullets in reserve
    Ref<Text> itemName;
    Ref<Image> ammunitionIcon;
    Ref<Image> itemIcon;
};

}  // namespace sb
