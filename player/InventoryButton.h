// The on-screen inventory button: a press opens or closes the inventory screen.
#pragma once

#include "player/InputButtonBinder.h"

namespace sb {

class InventoryButton final : public InputButtonBinder {
public:
    InventoryButton() : InputButtonBinder(&InputManager::ToggleInventoryUI, nullptr) {}
};

}  // namespace sb
