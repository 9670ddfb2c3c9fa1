// Registration of the city population's component types.
#pragma once

namespace sb {

// Idempotent: registers every population component with the registry once.
void RegisterPopulationTypes();

}  // namespace sb
