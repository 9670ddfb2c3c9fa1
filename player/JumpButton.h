// The on-screen button for the jump: press and release go to the hub.
#pragma once

#include "player/InputButtonBinder.h"

namespace sb {

class JumpButton final : public InputButtonBinder {
public:
    JumpButton() : InputButtonBinder(&InputManager::JumpInputDown, &InputManager::JumpInputUp) {}
};

}  // namespace sb
