// A safety net under the world. A body that falls below killHeight (past the city's edge, through a
// seam, thrown by a crash) is put back where it last stood on ground, upright and at rest, and
// OnRescued is raised for the body's own resets (the player's mechanics drop the fall they built up).
// Any body can carry it: the player's capsule, a car's or a person's rigid body, a walker on the
// navigation mesh (setting its position is a warp).
#pragma once

#include "platform/LayerMask.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace sb {

class OutOfWorldRescue : public Component {
public:
    float killHeight = -20;       // world height below which the body is out of the world
    LayerMask groundLayer{1u};    // what the body may be put back on
    float groundReach = 1.5f;     // from the object's position down to the ground it stands on, metres
    SceneEvent OnRescued;         // after the body is put back

    // Where the body last stood on ground (its position then); where it started until it has stood.
    Vector3 safePosition;
    int rescueCount = 0;

    // Puts the body back at safePosition now and raises OnRescued.
    void Rescue();
    // Puts `body` at `position`, upright with its heading kept (a car that fell on its roof comes back
    // on its wheels), with a rigid body at rest.
    static void PutBack(GameObject& body, Vector3 position);

    void Start() override;
    void LateUpdate() override;
};

void RegisterOutOfWorldRescueTypes();

}  // namespace sb
