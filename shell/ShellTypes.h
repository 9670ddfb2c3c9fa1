// Registration of the app shell's component types.
#pragma once

namespace sb {

// Idempotent: registers every shell component with the registry once.
void RegisterShellTypes();

}  // namespace sb
