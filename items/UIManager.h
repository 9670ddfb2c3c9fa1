// The item HUD, on the object tagged "UIManager": the references the held items and the camera probe
// use. The crosshair (hidden while aiming), the weapon information panel, the movement stick, the
// inventory screen, and the interaction prompt: the button shown while something interactable is in
// reach (interactUI) and its caption (interctInfoText), which the camera's centre-of-view probe shows,
// hides and captions.
#pragma once

#include "items/FPItemInfoUI.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "player/IInteractPrompt.h"
#include "player/Joystick.h"

namespace sb {

class UIManager : public Component, public IInteractPrompt {
public:
    Ref<GameObject> crosshair;
    Ref<sb::FPItemInfoUI> FPItemInfoUI;  // found by the tag "WeaponInfoUI" when not authored
    Ref<Joystick> joystick;
    // The inventory screen's InventoryDisplay; empty until the inventory screen exists.
    Ref<Component> inventoryDisplay;
    Ref<GameObject> interactUI;
    Ref<Text> interctInfoText;

    GameObject* InteractPromptObject() const override { return interactUI.Get(); }
    Text* InteractPromptText() const override { return interctInfoText.Get(); }
};

void RegisterUIManagerTypes();

}  // namespace sb
