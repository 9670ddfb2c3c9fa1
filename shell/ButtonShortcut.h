// A desktop key for the on-screen Button on the same object: pressing it clicks the button while the
// button is shown and interactable, as a tap would.
#pragma once

#include <cstdint>

#include "platform/Input.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class ButtonShortcut : public Component {
public:
    KeyCode key = KeyCode::None;

    void OnEnable() override;
    void Update() override;

private:
    // A button shown by this very key press (the other face of a switch) does not take it as well.
    int64_t _enabledFrame = -1;
};

void RegisterButtonShortcutTypes();

}  // namespace sb
