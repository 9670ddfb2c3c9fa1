/*
 * Gathers the registration of the vehicle types in one call, which hands over to each type's own
 * function in turn.
 */
#include "vehicles/VehiclesTypes.h"

#include "vehicles/ArabaPcTest.h"
#include "vehicles/Breakable.h"
#include "vehicles/BreakablePiece.h"
#include "vehicles/CarControllerZelto.h"
#include "vehicles/CarGamepadInput.h"
#include "vehicles/CarHitHuman.h"
#include "vehicles/CarNitro.h"
#include "vehicles/CarPaint.h"
#include "vehicles/CarSpawnCol.h"
#include "vehicles/CarStop.h"
#include "vehicles/DriftManager.h"
#include "vehicles/DriftSettings.h"
#include "vehicles/MainMenuCarAnim.h"
#include "vehicles/PlayerCollisionInfo.h"

namespace sb {

void RegisterVehiclesTypes() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so a call made from within one of them would return at once.
    done = true;
    RegisterPlayerCollisionInfoTypes();
    RegisterCarControllerZeltoTypes();
    RegisterArabaPcTestTypes();
    RegisterCarNitroTypes();
    RegisterCarGamepadInputTypes();
    // The stage record is registered ahead of DriftManager, whose driftSettings field is a list of
    // such records.
    RegisterDriftSettingsTypes();
    RegisterDriftManagerTypes();
    RegisterBreakableTypes();
    RegisterBreakablePieceTypes();
    RegisterCarHitHumanTypes();
    RegisterCarPaintTypes();
    RegisterCarSpawnColTypes();
    RegisterCarStopTypes();
    RegisterMainMenuCarAnimTypes();
}

}  // namespace sb
