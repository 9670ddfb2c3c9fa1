// Registration of the player's input sources and first-person camera components.
#pragma once

namespace sb {

// Called by RegisterPlayerTypes.
void RegisterPlayerInputAndCameraTypes();

}  // namespace sb
