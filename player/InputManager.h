// The input hub. Sources (keyboard, mouse, touch swipe, joystick, on-screen buttons) write into it;
// game logic reads it and never the devices. One per scene, on the object tagged "InputManager".
#pragma once

#include "platform/Math.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class InputManager : public Component {
public:
    // x to the right, y forward, each in [-1, 1].
    Vector2 moveInput;
    // x pitch (positive looks up), y yaw (positive turns right): this frame's deltas in source units.
    Vector2 cameraInput;

    // Held flags. A press raises its event before the flag goes true, and a release before it goes
    // false, so a listener sees the state from before the transition.
    bool jump = false;
    bool crouch = false;
    bool interact = false;
    bool fire = false;
    bool aim = false;
    bool reload = false;

    SceneEvent onJumpInputDown, onJumpInputUp;
    SceneEvent onCrouchInputDown, onCrouchInputUp;
    SceneEvent onInteractInputDown, onInteractInputUp;
    SceneEvent onFireInputDown, onFireInputUp;
    SceneEvent onADSInputDown, onADSInputUp;
    SceneEvent onReloadInputDown, onReloadInputUp;
    SceneEvent toggleInventoryUI;

    void JumpInputDown() { Press(onJumpInputDown, jump); }
    void JumpInputUp() { Release(onJumpInputUp, jump); }
    void CrouchInputDown() { Press(onCrouchInputDown, crouch); }
    void CrouchInputUp() { Release(onCrouchInputUp, crouch); }
    void InteractInputDown() { Press(onInteractInputDown, interact); }
    void InteracInputUp() { Release(onInteractInputUp, interact); }
    void FireInputDown() { Press(onFireInputDown, fire); }
    void FireInputUp() { Release(onFireInputUp, fire); }
    void ADSInputDown() { Press(onADSInputDown, aim); }
    void ADSInputUp() { Release(onADSInputUp, aim); }
    void ReloadInputDown() { Press(onReloadInputDown, reload); }
    void ReloadInputUp() { Release(onReloadInputUp, reload); }
    void ToggleInventoryUI() { toggleInventoryUI.Invoke(); }

    // The hub of the scene: the component on the first active object tagged "InputManager".
    static InputManager* Find();

private:
    static void Press(SceneEvent& event, bool& held) {
        event.Invoke();
        held = true;
    }
    static void Release(SceneEvent& event, bool& held) {
        event.Invoke();
        held = false;
    }
};

void RegisterInputManagerTypes();

}  // namespace sb
