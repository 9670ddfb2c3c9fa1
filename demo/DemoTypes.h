// Registration of the demo components (the tiny scene's), which the engine's tests use too.
#pragma once

namespace sb {

// Idempotent: registers Spinner and Wanderer with the registry once.
void RegisterDemoTypes();

}  // namespace sb
