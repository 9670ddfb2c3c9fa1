// The shared body of the on-screen button binders (JumpButton, FireButton, ...): at creation they take
// the hub and the UIButton of their own object, and at the first frame they bind the button's press
// and release to two operations of the hub.
#pragma once

#include "platform/Scene.h"
#include "player/InputManager.h"
#include "player/PlayerEvents.h"
#include "player/UIButton.h"

namespace sb {

class InputButtonBinder : public Component {
public:
    using HubOperation = void (InputManager::*)();

    void Awake() override;
    void Start() override;

protected:
    // `onUp` may be nullptr: the release does nothing.
    InputButtonBinder(HubOperation onDown, HubOperation onUp) : _onDown(onDown), _onUp(onUp) {}

    Ref<UIButton> _button;
    Ref<InputManager> _inputManager;

private:
    void Call(HubOperation op);

    HubOperation _onDown;
    HubOperation _onUp;
    Subscriptions _subscriptions;
};

}  // namespace sb
