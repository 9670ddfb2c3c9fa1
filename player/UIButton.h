// An on-screen button that reports its press and its release (the fire button is held, the jump
// button is tapped), unlike a Button, which only reports clicks. It listens to the PointerArea of its
// own object, which gives it the screen rectangle and the pointer.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace sb {

class UIButton : public Component {
public:
    SceneEvent OnButtonDown;
    SceneEvent OnButtonUp;
    // The last pointer transition.
    bool PointerDown = false;
    bool PointerUp = false;

    // Called by the pointer area; public so that scenes and scripts can press the button too.
    void OnPointerDown();
    void OnPointerUp();

    void Awake() override;
    void OnDestroy() override;

private:
    Ref<PointerArea> _area;
    ListenerId _downId, _upId;
};

}  // namespace sb
