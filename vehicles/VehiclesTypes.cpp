#include "vehicles/VehiclesTypes.h"

#include "vehicles/PlayerCollisionInfo.h"

namespace sb {

void RegisterVehiclesTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterPlayerCollisionInfoTypes();
}

}  // namespace sb
