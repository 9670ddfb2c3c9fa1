// Something the player can use by looking at it and pressing interact: pickups, doors, drawers.
#pragma once

namespace sb {

class IInteractable {
public:
    virtual ~IInteractable() = default;
    virtual void Interact() = 0;
};

}  // namespace sb
