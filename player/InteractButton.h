// The on-screen button for the interact: press and release go to the hub.
#pragma once

#include "player/InputButtonBinder.h"

namespace sb {

class InteractButton final : public InputButtonBinder {
public:
    InteractButton() : InputButtonBinder(&InputManager::InteractInputDown, &InputManager::InteracInputUp) {}
};

}  // namespace sb
