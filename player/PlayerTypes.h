// Registration of the player character's component types.
#pragma once

namespace sb {

// Idempotent: registers every player component with the registry once.
void RegisterPlayerTypes();

}  // namespace sb
