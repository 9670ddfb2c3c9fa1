// The phone look source: a finger that goes down on the right half of the screen turns the camera
// by its motion, smoothed, until it lifts. A finger that starts on the left half (the joystick's side)
// never turns the camera, and a second finger resting on the right half holds the turning while it rests.
// The source may be switched on in the very frame a finger goes down (InputSourceSwitch does so for the
// finger that switches to the touch controls); it takes that finger as if it had been on to see it begin.
#pragma once

#include "platform/Input.h"
#include "platform/Scene.h"
#include "player/InputManager.h"

namespace sb {

class TouchSwipeInput : public Component {
public:
    Vector2 input;  // x pitch, y yaw: smoothed touch pixels per frame
    Touch mytouch;  // the followed finger as of its last event, or nullTouch
    Touch nullTouch;
    int cameraControlAreaTouchId = -1;  // the followed finger, -1 for none

    float Horizontal() const { return input.y; }
    float Vertical() const { return input.x; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void Track(const Touch& t, int halfWidth);

    Ref<InputManager> _inputManager;  // on the parent object
};

}  // namespace sb
