// The desktop look source: mouse motion into the hub's cameraInput, two mouse buttons into aiming and
// firing, and a key that opens the inventory. It keeps the cursor locked while playing and frees it
// while the inventory screen is open (each toggle of the inventory flips the lock).
#pragma once

#include "platform/Input.h"
#include "platform/Scene.h"
#include "player/InputManager.h"
#include "player/PlayerEvents.h"

namespace sb {

class MouseCameraInput : public Component {
public:
    KeyCode fire = KeyCode::Mouse0;
    KeyCode ADS = KeyCode::Mouse1;
    KeyCode inventory = KeyCode::Tab;

    void ToggleLockCursor();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Ref<InputManager> _inputManager;  // on the parent object
    bool _cursorLocked = false;
    Subscriptions _subscriptions;
};

}  // namespace sb
