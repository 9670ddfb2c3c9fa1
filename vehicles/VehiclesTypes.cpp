#include "vehicles/VehiclesTypes.h"

#include "vehicles/Breakable.h"
#include "vehicles/BreakablePiece.h"
#include "vehicles/CarHitHuman.h"
#include "vehicles/CarPaint.h"
#include "vehicles/CarSpawnCol.h"
#include "vehicles/MainMenuCarAnim.h"
#include "vehicles/PlayerCollisionInfo.h"

namespace sb {

void RegisterVehiclesTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterPlayerCollisionInfoTypes();
    RegisterBreakableTypes();
    RegisterBreakablePieceTypes();
    RegisterCarHitHumanTypes();
    RegisterCarPaintTypes();
    RegisterCarSpawnColTypes();
    RegisterMainMenuCarAnimTypes();
}

}  // namespace sb
