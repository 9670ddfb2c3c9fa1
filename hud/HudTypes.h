// Registration of the HUD's component types.
#pragma once

namespace sb {

// Idempotent: registers every HUD component with the registry once.
void RegisterHudTypes();

}  // namespace sb
