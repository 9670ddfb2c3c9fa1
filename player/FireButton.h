// The on-screen button for the fire: press and release go to the hub.
#pragma once

#include "player/InputButtonBinder.h"

namespace sb {

class FireButton final : public InputButtonBinder {
public:
    FireButton() : InputButtonBinder(&InputManager::FireInputDown, &InputManager::FireInputUp) {}
};

}  // namespace sb
