/*
 * Polls the keyboard once a frame and passes the result to the input hub: axes as a stored value,
 * key edges as method calls. The hub is looked up in Awake and again in Start if still unset;
 * while there is none, Update does nothing.
 */
#include "player/KeyboardInput.h"

namespace sb {

void KeyboardInput::Awake() {
    if (!_inputManager) _inputManager = InputManager::Find();
}

void KeyboardInput::Start() {
    if (!_inputManager) _inputManager = InputManager::Find();  // the hub was made after this object
}

void KeyboardInput::Update() {
    InputManager* hub = _inputManager.Get();
    if (!hub) return;
    _moveInput = {Input::GetAxisRaw("Horizontal"), Input::GetAxisRaw("Vertical")};
    hub->moveInput = _moveInput;

    struct Binding {
        KeyCode key;
        void (InputManager::*down)();
        void (InputManager::*up)();
    };
    // Rebuilt every frame from the key fields, so a changed key takes effect on the next Update.
    const Binding bindings[] = {
        {jump, &InputManager::JumpInputDown, &InputManager::JumpInputUp},
        {crouch, &InputManager::CrouchInputDown, &InputManager::CrouchInputUp},
        {reload, &InputManager::ReloadInputDown, &InputManager::ReloadInputUp},
        {interact, &InputManager::InteractInputDown, &InputManager::InteracInputUp},
    };
    for (const Binding& b : bindings) {
        if (Input::GetKeyDown(b.key)) (hub->*b.down)();
        if (Input::GetKeyUp(b.key)) (hub->*b.up)();
    }
}

}  // namespace sb
