// Registration of the vehicles' component types.
#pragma once

namespace sb {

// Idempotent: registers every vehicles component with the registry once.
void RegisterVehiclesTypes();

}  // namespace sb
