// The on-screen button for the reload: press and release go to the hub.
#pragma once

#include "player/InputButtonBinder.h"

namespace sb {

class ReloadButton final : public InputButtonBinder {
public:
    ReloadButton() : InputButtonBinder(&InputManager::ReloadInputDown, &InputManager::ReloadInputUp) {}
};

}  // namespace sb
