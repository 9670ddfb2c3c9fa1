/*
 * Watches for new touches, keys and mouse buttons each frame and enables the matching pair of
 * input sources while disabling the other. Update only detects a change of device; SetTouchMode
 * does the switching and is also called from Start and through the registry.
 */
#include "player/InputSourceSwitch.h"

#include "platform/Input.h"
#include "platform/Registry.h"
#include "player/Joystick.h"
#include "player/KeyboardInput.h"
#include "player/MouseCameraInput.h"
#include "player/TouchSwipeInput.h"

namespace sb {

// Applies the starting mode, so the sources' enabled states agree with isTouchMode from the first
// frame.
void InputSourceSwitch::Start() { SetTouchMode(isTouchMode); }

void InputSourceSwitch::Update() {
    bool touched = false;
    for (const Touch& t : Input::touches())
        if (t.phase == TouchPhase::Began) touched = true;
    // A touch that began this frame wins: the return skips the desktop test, so a key or mouse
    // press in the same frame cannot switch back.
    if (touched) {
        if (!isTouchMode) SetTouchMode(true);
        return;
    }
    bool desktop = Input::anyKeyDown();
    for (int b = 0; b < 3 && !desktop; ++b) desktop = Input::GetMouseButtonDown(b);
    if (desktop && isTouchMode) SetTouchMode(false);
}

void InputSourceSwitch::SetTouchMode(bool touch) {
    isTouchMode = touch;
    if (KeyboardInput* k = keyboard.Get()) k->SetEnabled(!touch);
    if (MouseCameraInput* m = mouseLook.Get()) m->SetEnabled(!touch);
    if (Joystick* j = joystick.Get()) j->SetEnabled(touch);
    if (TouchSwipeInput* s = touchSwipe.Get()) s->SetEnabled(touch);
    // A finger needs the cursor free; the mouse look locks it again on its next toggle.
    if (touch) {
        Cursor::lockState = CursorLockMode::None;
        Cursor::visible = true;
    }
}

void RegisterInputSourceSwitchTypes() {
    Registry::Get()
        .Component<InputSourceSwitch>("InputSourceSwitch")
        .Field("keyboard", &InputSourceSwitch::keyboard)
        .Field("mouseLook", &InputSourceSwitch::mouseLook)
        .Field("joystick", &InputSourceSwitch::joystick)
        .Field("touchSwipe", &InputSourceSwitch::touchSwipe)
        .Field("isTouchMode", &InputSourceSwitch::isTouchMode)
        .Operation("SetTouchMode", &InputSourceSwitch::SetTouchMode);
}

}  // namespace sb
