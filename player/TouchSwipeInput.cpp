#include "player/TouchSwipeInput.h"

#include "platform/Screen.h"
#include "platform/Time.h"

namespace sb {

void TouchSwipeInput::Awake() {
    Transform* parent = transform().parent();
    _inputManager = parent ? parent->gameObject()->GetComponent<InputManager>() : nullptr;
    if (!_inputManager) _inputManager = InputManager::Find();
}

// The followed finger is let go here rather than at the first frame, which always comes after an
// enable: a source switched off saw no finger lift, so what it followed then is stale, and a finger
// going down in the frame that switches it on has begun before its next Update could see it.
void TouchSwipeInput::OnEnable() {
    cameraControlAreaTouchId = -1;
    mytouch = nullTouch;
    const int halfWidth = Screen::width() / 2;
    for (const Touch& t : Input::touches())
        if (t.phase == TouchPhase::Began) Track(t, halfWidth);
}

void TouchSwipeInput::Start() {
    Input::multiTouchEnabled = true;
    nullTouch = Touch{};  // all zero
}

void TouchSwipeInput::Track(const Touch& t, int halfWidth) {
    const bool isRightHalf = t.position.x >= static_cast<float>(halfWidth);
    const bool isFollowed = cameraControlAreaTouchId != -1 && t.fingerId == cameraControlAreaTouchId;
    switch (t.phase) {
        case TouchPhase::Began:
            if (cameraControlAreaTouchId == -1 && isRightHalf) {
                cameraControlAreaTouchId = t.fingerId;
                mytouch = t;
            }
            break;
        case TouchPhase::Moved:
            if (isFollowed) mytouch = t;
            break;
        // A canceled finger (the system took it away) is let go like a lifted one; otherwise the
        // camera would wait for ever for that finger to end and never take another.
        case TouchPhase::Ended:
        case TouchPhase::Canceled:
            if (isFollowed) {
                cameraControlAreaTouchId = -1;
                mytouch = nullTouch;
            }
            break;
        // The followed finger resting anywhere stops the turning too, not only on the right half:
        // one that drifted left and rests there would otherwise keep its last motion going.
        case TouchPhase::Stationary:
            if (isRightHalf || isFollowed) mytouch = nullTouch;
            break;
    }
}

void TouchSwipeInput::Update() {
    const int halfWidth = Screen::width() / 2;
    for (const Touch& t : Input::touches()) Track(t, halfWidth);
    const float k = Mathf::Clamp01(Time::DeltaTime() * 25);
    input.y += (mytouch.deltaPosition.x - input.y) * k;
    input.x += (mytouch.deltaPosition.y - input.x) * k;
    if (InputManager* hub = _inputManager.Get()) hub->cameraInput = input;
}

}  // namespace sb
