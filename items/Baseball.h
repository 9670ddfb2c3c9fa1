// The bat's hit on people, on the bat's held object beside its Melee. Hit() is called by the swing
// clip's "Hit" event, the moment the bat connects: a ray from the bat along its forward, at most
// kReach long, against every layer. A person's hit box it finds takes one point of damage; a
// pedestrian who was neither fleeing nor dead cries out first, and one the hit kills is thrown a little
// way from the bat (the player's hands).
#pragma once

#include "platform/Physics.h"
#include "platform/Scene.h"

namespace sb {

class Baseball : public Component {
public:
    static constexpr float kReach = 4.5f;  // metres
    static constexpr int kReactionVariants = 4;

    RaycastHit hit;  // the last hit test's result

    void Hit();
};

}  // namespace sb
