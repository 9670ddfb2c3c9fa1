// The bat's hit on people, on the bat's held object beside its Melee. Hit() is called by the swing
// clip's "Hit" event, the moment the bat connects: a ray along the bat's forward, at most kReach long,
// against every layer. A person's hit box it finds takes one point of damage; a pedestrian who was
// neither fleeing nor dead cries out first, and one the hit kills is thrown a little way from the
// player.
//
// The ray starts on the view's centre line (at the item manager the bat hangs from), not at the bat
// itself: the bat rests 20 cm right of and 30 cm below the eye, and a ray from there passes beside
// the person under the crosshair.
#pragma once

#include "platform/Physics.h"
#include "platform/Scene.h"

namespace sb {

class ItemManager;

class Baseball : public Component {
public:
    static constexpr float kReach = 4.5f;  // metres
    static constexpr int kReactionVariants = 4;

    RaycastHit hit;  // the last hit test's result

    void Hit();

    void Awake() override;

private:
    Ref<ItemManager> _itemManager;
};

}  // namespace sb
