// Forwards the footfall events of the walking and running head-bob clips to the player's sound
// effects. Lives on the head-bob object, next to its Animator, so the clips' events reach it.
#pragma once

#include "platform/Scene.h"
#include "player/IFootstepSounds.h"
#include "player/InterfaceRef.h"

namespace sb {

class FootstepSFXTrigger : public Component {
public:
    void PlayWalkSFX();
    void PlayRunSFX();

    void Awake() override;
    void Start() override;

private:
    InterfaceRef<IFootstepSounds> _SFXManager;
};

}  // namespace sb
