// The on-screen button for the aim-down-sights: press and release go to the hub.
#pragma once

#include "player/InputButtonBinder.h"

namespace sb {

class ADSButton final : public InputButtonBinder {
public:
    ADSButton() : InputButtonBinder(&InputManager::ADSInputDown, &InputManager::ADSInputUp) {}
};

}  // namespace sb
