// The desktop move source: the raw "Horizontal" and "Vertical" axes into the hub's moveInput, and
// four keys into the hub's buttons (E and R are the car's, J the fight club's, so they stay free).
#pragma once

#include "platform/Input.h"
#include "platform/Scene.h"
#include "player/InputManager.h"

namespace sb {

class KeyboardInput : public Component {
public:
    Ref<InputManager> _inputManager;  // authored; the scene's hub when left empty
    KeyCode jump = KeyCode::Space;
    KeyCode crouch = KeyCode::C;
    KeyCode reload = KeyCode::T;
    KeyCode interact = KeyCode::F;

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Vector2 _moveInput;
};

}  // namespace sb
