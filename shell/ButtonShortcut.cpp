/*
 * Passes a key press on to the Button beside it, ignoring presses in the frame the component was
 * enabled.
 */
#include "shell/ButtonShortcut.h"

#include "platform/Time.h"
#include "platform/UI.h"

namespace sb {

void ButtonShortcut::OnEnable() { _enabledFrame = Time::FrameCount(); }

void ButtonShortcut::Update() {
    // GetKeyDown stays true for the whole frame, so without the frame test a switch's newly shown
    // face could flip it straight back.
    if (key == KeyCode::None || !Input::GetKeyDown(key) || Time::FrameCount() == _enabledFrame) return;
    if (Button* button = GetComponent<Button>(); button && button->isActiveAndEnabled() && button->IsInteractable())
        button->onClick.Invoke();
}

void RegisterButtonShortcutTypes() { Registry::Get().Component<ButtonShortcut>("ButtonShortcut").Field("key", &ButtonShortcut::key); }

}  // namespace sb
