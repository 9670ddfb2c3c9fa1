/*
 * Turns a UIButton's press and release into calls of two InputManager operations that the derived
 * class picks, going through the hub's handle at each event.
 */
#include "player/InputButtonBinder.h"

namespace sb {

void InputButtonBinder::Awake() {
    _inputManager = InputManager::Find();
    _button = GetComponent<UIButton>();
}

void InputButtonBinder::Start() {
    if (!_inputManager) _inputManager = InputManager::Find();  // the hub was made after this object
    UIButton* button = _button.Get();
    if (!button) return;
    _subscriptions.Add(button, button->OnButtonDown, [this] { Call(_onDown); });
    // Without this test a release would call through a null member pointer.
    if (_onUp) _subscriptions.Add(button, button->OnButtonUp, [this] { Call(_onUp); });
}

void InputButtonBinder::Call(HubOperation op) {
    if (InputManager* hub = _inputManager.Get()) (hub->*op)();
}

}  // namespace sb
