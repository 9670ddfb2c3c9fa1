// The player's footfall sounds, played from events on the head-bob clips. Implemented by the player's
// sound-effect manager on the object tagged "Player".
#pragma once

namespace sb {

class IFootstepSounds {
public:
    virtual ~IFootstepSounds() = default;
    virtual void PlayWalkSFX() = 0;
    virtual void PlayRunSFX() = 0;
};

}  // namespace sb
