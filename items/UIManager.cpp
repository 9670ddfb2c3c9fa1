/*
 * Registers the item HUD's two components with the type registry, giving each listed member the
 * name it is known by there.
 */
#include "items/UIManager.h"

#include "platform/Registry.h"

namespace sb {

void RegisterUIManagerTypes() {
    Registry& r = Registry::Get();
    r.Component<sb::FPItemInfoUI>("FPItemInfoUI")
        .Field("ammunitionCount", &FPItemInfoUI::ammunitionCount)
        .Field("totalAmmunition", &FPItemInfoUI::totalAmmunition)
        .Field("itemName", &FPItemInfoUI::itemName)
        .Field("ammunitionIcon", &FPItemInfoUI::ammunitionIcon)
        .Field("itemIcon", &FPItemInfoUI::itemIcon);
    // In this chain FPItemInfoUI is UIManager's reference to the panel, not the panel type
    // registered above.
    r.Component<UIManager>("UIManager")
        .Field("crosshair", &UIManager::crosshair)
        .Field("FPItemInfoUI", &UIManager::FPItemInfoUI)
        .Field("joystick", &UIManager::joystick)
        .Field("inventoryDisplay", &UIManager::inventoryDisplay)
        .Field("interactUI", &UIManager::interactUI)
        .Field("interctInfoText", &UIManager::interctInfoText);
}

}  // namespace sb
