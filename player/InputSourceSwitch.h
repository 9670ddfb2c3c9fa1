// Hands the hub to the device the player last used. The keyboard and the on-screen joystick both
// write the move input every frame, so with both live the later one would always win and the other
// would be dead; the same holds for mouse look and the touch swipe. This switch keeps one pair live:
// a touch turns on the joystick and the swipe (and frees the cursor), a key or a mouse button turns
// on the keyboard and the mouse look. The finger that switches is not lost: it went down before the
// switch could act, and the stick and the swipe take it as they come on (see Joystick, TouchSwipeInput).
// A scene carries it beside the sources it switches.
#pragma once

#include "platform/Scene.h"

namespace sb {

class Joystick;
class KeyboardInput;
class MouseCameraInput;
class TouchSwipeInput;

class InputSourceSwitch : public Component {
public:
    Ref<KeyboardInput> keyboard;
    Ref<MouseCameraInput> mouseLook;
    Ref<Joystick> joystick;
    Ref<TouchSwipeInput> touchSwipe;
    bool isTouchMode = false;  // which pair is live; the keyboard and mouse at the start

    void Start() override;
    void Update() override;
    void SetTouchMode(bool touch);
};

void RegisterInputSourceSwitchTypes();

}  // namespace sb
