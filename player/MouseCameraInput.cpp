/*
 * Feeds mouse motion and button edges to the InputManager on the parent object, and owns the
 * cursor lock. The lock follows the hub's toggleInventoryUI event, not the key itself, so a toggle
 * raised by other code flips it too.
 */
#include "player/MouseCameraInput.h"

namespace sb {

void MouseCameraInput::Awake() {
    Transform* parent = transform().parent();
    _inputManager = parent ? parent->gameObject()->GetComponent<InputManager>() : nullptr;
    if (InputManager* hub = _inputManager.Get())
        _subscriptions.Add(hub, hub->toggleInventoryUI, [this] { ToggleLockCursor(); });
}

void MouseCameraInput::Start() {
    // ToggleLockCursor only flips, so the flag must be false here for the call to end locked and
    // hidden.
    _cursorLocked = false;
    ToggleLockCursor();  // the game starts with the cursor locked
}

void MouseCameraInput::ToggleLockCursor() {
    _cursorLocked = !_cursorLocked;
    Cursor::lockState = _cursorLocked ? CursorLockMode::Locked : CursorLockMode::None;
    Cursor::visible = !_cursorLocked;
}

void MouseCameraInput::Update() {
    InputManager* hub = _inputManager.Get();
    if (!hub) return;
    // The axes are crossed: vertical motion goes into x, horizontal into y.
    hub->cameraInput.x = Input::GetAxisRaw("Mouse Y");
    hub->cameraInput.y = Input::GetAxisRaw("Mouse X");

    if (Input::GetKeyDown(ADS)) hub->ADSInputDown();
    if (Input::GetKeyUp(ADS)) hub->ADSInputUp();
    if (Input::GetKeyDown(fire)) hub->FireInputDown();
    if (Input::GetKeyUp(fire)) hub->FireInputUp();
    if (Input::GetKeyDown(inventory)) hub->ToggleInventoryUI();
}

}  // namespace sb
