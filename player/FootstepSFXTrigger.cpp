/*
 * Finds the sound interface on the object tagged Player and passes each footfall on to it; while
 * none is found, the footfalls are dropped.
 */
#include "player/FootstepSFXTrigger.h"

namespace sb {

void FootstepSFXTrigger::Awake() {
    _SFXManager = InterfaceRef<IFootstepSounds>::On(GameObject::FindWithTag("Player"));
}

void FootstepSFXTrigger::Start() {
    if (!_SFXManager) Awake();  // the player was made after this object
}

void FootstepSFXTrigger::PlayWalkSFX() {
    if (IFootstepSounds* sounds = _SFXManager.Get()) sounds->PlayWalkSFX();
}

void FootstepSFXTrigger::PlayRunSFX() {
    if (IFootstepSounds* sounds = _SFXManager.Get()) sounds->PlayRunSFX();
}

}  // namespace sb
