// Registration of the economy's component types.
#pragma once

namespace sb {

// Idempotent: registers every economy component with the registry once.
void RegisterEconomyTypes();

}  // namespace sb
