// A trigger volume's two scene events for the player's body (the collider tagged "Player"):
// OnPlayerEnter and OnPlayerExit. Their listeners are bound in the scene; it has no other logic.
#pragma once

#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class PlayerCollisionInfo : public Component {
public:
    SceneEvent OnPlayerEnter;
    SceneEvent OnPlayerExit;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

void RegisterPlayerCollisionInfoTypes();

}  // namespace sb
