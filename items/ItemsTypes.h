// Registration of the items subsystem's component types.
#pragma once

namespace sb {

// Idempotent: registers every items component with the registry once.
void RegisterItemsTypes();

}  // namespace sb
