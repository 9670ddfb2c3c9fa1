/*
 * Finds the scene's input hub by its tag and publishes the hub's fields, events and operations to
 * the registry under string names. Find searches again at each call and stores nothing, so the
 * button binders and the joystick keep the result in a handle and ask once more in Start if Awake
 * got nothing.
 */
#include "player/InputManager.h"

namespace sb {

// Null means either that no object was found or that the one found has no InputManager; a second
// tagged object is not tried, and callers must test the result.
InputManager* InputManager::Find() {
    GameObject* g = GameObject::FindWithTag("InputManager");
    return g ? g->GetComponent<InputManager>() : nullptr;
}

void RegisterInputManagerTypes() {
    // The strings are separate from the C++ names, so renaming a member does not rename its entry.
    // toggleInventoryUI is the event and ToggleInventoryUI the operation that raises it; they
    // differ only in the first letter's case.
    Registry::Get()
        .Component<InputManager>("InputManager")
        .Field("moveInput", &InputManager::moveInput)
        .Field("cameraInput", &InputManager::cameraInput)
        .Field("jump", &InputManager::jump)
        .Field("crouch", &InputManager::crouch)
        .Field("interact", &InputManager::interact)
        .Field("fire", &InputManager::fire)
        .Field("aim", &InputManager::aim)
        .Field("reload", &InputManager::reload)
        .Field("onJumpInputDown", &InputManager::onJumpInputDown)
        .Field("onJumpInputUp", &InputManager::onJumpInputUp)
        .Field("onCrouchInputDown", &InputManager::onCrouchInputDown)
        .Field("onCrouchInputUp", &InputManager::onCrouchInputUp)
        .Field("onInteractInputDown", &InputManager::onInteractInputDown)
        .Field("onInteractInputUp", &InputManager::onInteractInputUp)
        .Field("onFireInputDown", &InputManager::onFireInputDown)
        .Field("onFireInputUp", &InputManager::onFireInputUp)
        .Field("onADSInputDown", &InputManager::onADSInputDown)
        .Field("onADSInputUp", &InputManager::onADSInputUp)
        .Field("onReloadInputDown", &InputManager::onReloadInputDown)
        .Field("onReloadInputUp", &InputManager::onReloadInputUp)
        .Field("toggleInventoryUI", &InputManager::toggleInventoryUI)
        .Operation("JumpInputDown", &InputManager::JumpInputDown)
        .Operation("JumpInputUp", &InputManager::JumpInputUp)
        .Operation("CrouchInputDown", &InputManager::CrouchInputDown)
        .Operation("CrouchInputUp", &InputManager::CrouchInputUp)
        .Operation("InteractInputDown", &InputManager::InteractInputDown)
        .Operation("InteracInputUp", &InputManager::InteracInputUp)
        .Operation("FireInputDown", &InputManager::FireInputDown)
        .Operation("FireInputUp", &InputManager::FireInputUp)
        .Operation("ADSInputDown", &InputManager::ADSInputDown)
        .Operation("ADSInputUp", &InputManager::ADSInputUp)
        .Operation("ReloadInputDown", &InputManager::ReloadInputDown)
        .Operation("ReloadInputUp", &InputManager::ReloadInputUp)
        .Operation("ToggleInventoryUI", &InputManager::ToggleInventoryUI);
}

}  // namespace sb
