// The player's state flags. idle, walking, running and inAir are derived here every frame from the
// measured velocity and the ground probe; the others are written by the mechanics that own them.
#pragma once

#include "platform/Scene.h"

namespace sb {

class PlayerController;

class PlayerState : public Component {
public:
    bool idle = false;
    bool walking = false;
    bool running = false;
    bool slopeSliding = false;  // written by SlopeSliding
    bool sliding = false;       // written by Sliding
    bool climbing = false;      // written by Climbing
    bool crouching = false;     // written by Crouching
    bool inAir = false;

    Ref<PlayerController> playerController;

    void Awake() override;
    void Update() override;
};

void RegisterPlayerStateTypes();

}  // namespace sb
