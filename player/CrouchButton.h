// The on-screen button for the crouch: press and release go to the hub.
#pragma once

#include "player/InputButtonBinder.h"

namespace sb {

class CrouchButton final : public InputButtonBinder {
public:
    CrouchButton() : InputButtonBinder(&InputManager::CrouchInputDown, &InputManager::CrouchInputUp) {}
};

}  // namespace sb
